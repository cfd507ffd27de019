# Selective mass scaling through the real executable: the scaled mass holds
# nothing on rigid motion, the step grows by sqrt(0.9 beta + 1) and the low
# modes keep their frequency.
set(_sms ${KESTROM_DECKS}/sms)

function(kestrom_sms_case name)
  add_test(NAME deck.sms.${name} COMMAND ${_sms}/run_sms_case.sh $<TARGET_FILE:kestrom> ${ARGN})
  set_tests_properties(deck.sms.${name} PROPERTIES TIMEOUT 180)
endfunction()

# Free bar, first axial period 2 L / sqrt(E / rho) = 1.6e-4 s.
kestrom_sms_case(bar_keeps_its_first_mode bar ${_sms}/bar_lumped.k ${_sms}/bar_sms.k 3 1.6e-4)
kestrom_sms_case(rigid_translation_unchanged translation ${_sms}/translation_sms.k 5 -2 1)
# Gravity 9.81 along y: nodal forces m g accelerate every node at g.
kestrom_sms_case(uniform_forces_accelerate_at_g acceleration ${_sms}/gravity_sms.k 0 9.81 0)
# A target step limits the factor to (target / element step)^2.
kestrom_deck(sms_target_step_limits_the_factor 0
  --copy ${_sms}/target_step.k
  --grep dt.out "^  0\\.0000000E\\+00  2\\.93785[0-9]{2}E-06 "
  -- i=target_step.k)
# Factor 0 switches nothing on: the lumped step of the same block.
kestrom_deck(sms_zero_factor_keeps_lumped_masses 0
  --copy ${_sms}/zero_beta.k
  --grep dt.out "^  0\\.0000000E\\+00  1\\.07982[0-9]{2}E-06 "
  -- i=zero_beta.k)
kestrom_deck(sms_missing_part 1
  --copy ${_sms}/bad_part.k
  --expect "^ Error in command \\*SMS at line 35,2 in file bad_part\\.k$"
  --expect "^ Invalid part ID \\(7\\)$"
  --reject "^ Termination at time"
  -- i=bad_part.k)
kestrom_deck(sms_missing_part_set 1
  --copy ${_sms}/bad_set.k
  --expect "^ Error in command \\*SMS at line 35,1 in file bad_set\\.k$"
  --expect "^ Part set does not exist \\(3\\)$"
  --reject "^ Termination at time"
  -- i=bad_set.k)

# Linear selective mass scaling: with every switch 0 no field is fitted and
# the group's forces are divided by 1 + beta, which reaches the accelerations.
kestrom_sms_case(linear_divides_free_forces acceleration ${_sms}/linear_gravity.k 0 4.905 0)
kestrom_deck(sms_linear_negative_filter_base 1
  --copy ${_sms}/linear_negative_base.k
  --expect "^ Error in command \\*SMS_LINEAR at line 36,4 in file linear_negative_base\\.k$"
  --expect "^ Invalid value$"
  --reject "^ Termination at time"
  -- i=linear_negative_base.k)
kestrom_deck(sms_linear_not_with_sms 1
  --copy ${_sms}/linear_with_sms.k
  --expect "^ Can not be combined with \\*SMS$"
  --reject "^ Termination at time"
  -- i=linear_with_sms.k)

# Rolling mass scaling: nodal forces m a on a cube whose element mass scaling
# adds mass; with sf = 1 the added mass follows the rigid acceleration a = 10.
kestrom_sms_case(rolling_keeps_the_rigid_acceleration acceleration ${_sms}/rolling_cube.k 0 10 0)
kestrom_deck(sms_rolling_echo 0
  --copy ${_sms}/rolling_cube.k
  --grep kestrom.info "^ *\\[ SMS ROLLING \\]$"
  --grep kestrom.info "^  TITLE +whole cube$"
  --grep kestrom.info "^  Entity type                 Part$"
  --grep kestrom.info "^  Number of nodes             8$"
  -- i=rolling_cube.k)

# Cluster mass scaling: forces m g already move a cluster rigidly and stay.
kestrom_sms_case(cluster_keeps_uniform_acceleration acceleration ${_sms}/cluster_gravity.k 0 9.81 0)
kestrom_deck(sms_cluster_echo 0
  --copy ${_sms}/cluster_gravity.k
  --grep kestrom.info "^ *\\[ SMS CLUSTER \\]$"
  --grep kestrom.info "^  sf_rot                      3\\.0$"
  --grep kestrom.info "^  Number of clusters          1$"
  -- i=cluster_gravity.k)
# Nodes no closer than dist_max link to nothing: no cluster, lumped step.
kestrom_deck(sms_cluster_nodes_apart_unlinked 0
  --copy ${_sms}/cluster_none.k
  --grep kestrom.info "^  Number of clusters          0$"
  --grep dt.out "^  0\\.0000000E\\+00  1\\.07982[0-9]{2}E-06 "
  -- i=cluster_none.k)
kestrom_deck(sms_cluster_missing_part 1
  --copy ${_sms}/cluster_bad_part.k
  --expect "^ Invalid part ID$"
  --reject "^ Termination at time"
  -- i=cluster_bad_part.k)
kestrom_deck(sms_cluster_missing_node_set 1
  --copy ${_sms}/cluster_bad_set.k
  --expect "^ Invalid node set ID$"
  --reject "^ Termination at time"
  -- i=cluster_bad_set.k)
# A node set flat in z: that direction has one cell; the four nodes link.
kestrom_deck(sms_cluster_flat_node_set 0
  --copy ${_sms}/cluster_flat.k
  --grep kestrom.info "^  Number of clusters          1$"
  -- i=cluster_flat.k)
kestrom_deck(sms_cluster_node_in_two_clusters 1
  --copy ${_sms}/cluster_twice.k
  --expect "^ Error in command \\*SMS_CLUSTER at line 37 in file cluster_twice\\.k$"
  --expect "^ Node can only occur in one cluster$"
  --reject "^ Termination at time"
  -- i=cluster_twice.k)
kestrom_deck(sms_cluster_invalid_entity_type 1
  --copy ${_sms}/cluster_bad_type.k
  --expect "^ Invalid entity type$"
  --reject "^ Termination at time"
  -- i=cluster_bad_type.k)
