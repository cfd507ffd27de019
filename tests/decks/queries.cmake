# ---- Model queries in a real run ------------------------------------------------------------
set(KESTROM_QUERY_DECKS ${KESTROM_DECKS}/queries)

# A cube whose speed comes from a parameter holding a node's height as the
# deck gives it (zn while the deck is read) ends its run through a TIME
# termination function of that node's current height (zn) once it has moved
# 0.5 mm at 10 m/s; the function files follow the part mass (mpp), the
# node's speed (vn) and the part's top (xmax_p), which moves with the node.
kestrom_deck(queries_termination_by_node_position 0
  --copy ${KESTROM_QUERY_DECKS}/moving_cube.k
  --expect "^ Termination at time +5\\.0[0-9]*e-05$"
  --grep kestrom.info "^  ztop +0\\.01 "
  --grep function_000008.out "^   0\\.000000E\\+00   7\\.850000E-03$"
  --grep function_000008.out "^   4\\.103330E-05   7\\.850000E-03$"
  --grep function_000009.out "^   4\\.103330E-05   1\\.000000E\\+01$"
  --grep function_000010.out "^   0\\.000000E\\+00   1\\.000000E-02$"
  --grep function_000010.out "^   4\\.103330E-05   1\\.041033E-02$"
  --grep function_000007.out "^   4\\.103330E-05  -8\\.966699E-05$"
  -- i=moving_cube.k)
