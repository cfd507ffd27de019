// Global run-wide records of the solver core.
//
// iglobal_ (3,148 32-bit words) and rglobal_ (11,657 64-bit reals) are numbered
// from 1 and travel whole in the restart dump, so every word number is part of
// the file format. Access goes through ig()/rg() with the named word constants
// below; words not named here belong to the subsystems that use them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

inline constexpr int kIglobalWords = 3148;
inline constexpr int kRglobalWords = 11657;

extern int32_t iglobal_[kIglobalWords];
extern double rglobal_[kRglobalWords];
// 1 when the run continues from a restart dump ("d="), else 0.
extern int32_t dump_flag_;

// Run-information table: rows of 100 characters, labels first, then values.
inline constexpr int kCustomerInfoWidth = 100;
inline constexpr int kCustomerInfoRows = 4;
extern char customer_info_[kCustomerInfoRows][kCustomerInfoWidth];
inline constexpr int kInfoRowVersionLabel = 0;
inline constexpr int kInfoRowDateLabel = 1;
inline constexpr int kInfoRowVersion = 2;
inline constexpr int kInfoRowDate = 3;

// One-based word access.
inline int32_t& ig(int word) {
  return iglobal_[word - 1];
}
inline double& rg(int word) {
  return rglobal_[word - 1];
}

// ---- Words of iglobal_ -------------------------------------------------------
inline constexpr int kSolidCountFirst = 1;  // 1..9: element count per solid class
inline constexpr int kNodeCount = 11;
inline constexpr int kMaterialCount = 12;
inline constexpr int kPartCount = 14;
inline constexpr int kFaceCount = 16;
inline constexpr int kEdgeCount = 17;
inline constexpr int kLegacyContactCounter = 21;
inline constexpr int kShellCount = 22;
inline constexpr int kOutputNowRequest = 23;
inline constexpr int kRigidBodyCount = 25;
inline constexpr int kCycleCounter = 26;
// Cycles since the run began, carried on through a restart from a dump (the
// cycle counter starts again from 0 there): the cadence of the every-third-
// cycle geometry stages and the parity of the contact buffers follow it.
inline constexpr int kRunCycleCounter = 3050;
inline constexpr int kSelectiveMassScaling = 27;
inline constexpr int kSmsEntryCount = 28;   // stored entries of the scaled mass matrix + 1
inline constexpr int kGpuSwitchFirst = 30;  // 30..37: GPU module switches
inline constexpr int kGpuTimeIntegration = 30;
inline constexpr int kGpuElementProcessing = 31;
inline constexpr int kGpuParticleDomain = 32;
inline constexpr int kGpuContact = 33;
inline constexpr int kGpuCfd = 34;
inline constexpr int kTerminateFlag = 118;
inline constexpr int kClockReportRequest = 119;
inline constexpr int kOutputNodeCount = 123;
inline constexpr int kSpringbackActive = 125;
inline constexpr int kParticleDomainPresent = 145;
inline constexpr int kLargestNodeId = 147;
inline constexpr int kLargestElementId = 149;
inline constexpr int kParticleCount = 151;  // particles of the particle domain
inline constexpr int kJointCount = 152;
inline constexpr int kErosionFlag = 159;
inline constexpr int kParticleContactFlag =
    160;  // *CONTACT_PARTICLE: contact forces reach free nodes
inline constexpr int kParticleContactListLength = 163;  // contact-list entries per particle
inline constexpr int kSprCount = 164;
inline constexpr int kSymmetryPlaneFirst = 165;  // 165..167: symmetry plane x, y, z present
inline constexpr int kElementCount = 170;        // all elements, solid and shell
inline constexpr int kDumpRequest = 175;
inline constexpr int kMergeLevelCount = 176;
inline constexpr int kMergeSpringCount = 178;  // penalty springs of the tying search and cut ties
inline constexpr int kSphPresent = 181;
inline constexpr int kMergeFailureCount = 182;
inline constexpr int kFlushRequest = 183;
inline constexpr int kDampingOn = 184;
inline constexpr int kMassScalingClusterCount = 186;
inline constexpr int kHistoryLengthFirst = 188;  // 188..196: history-array length per solid class
inline constexpr int kStressOnGpu = 198;
// Set when a part or a material has an equation of state.
inline constexpr int kEquationOfStatePresent = 199;
inline constexpr int kParameterCount = 210;
inline constexpr int kCompressFlag = 212;
inline constexpr int kMergeCount = 218;  // tying commands, the internal one included
inline constexpr int kHeatConduction = 219;
inline constexpr int kNodeSplitting = 227;  // non-zero while node splitting is active
inline constexpr int kRandomSeedWord = 228;
inline constexpr int kAttentionFlagBase = 229;  // flag k (1..100) is word 229 + k
inline constexpr int kAttentionFlagCount = 100;
inline constexpr int kFieldValueCount = 361;  // fields, one value per point each
inline constexpr int kInputPhase = 362;
inline constexpr int kExpressionContext = 363;
inline constexpr int kTableLookupContext = 364;
inline constexpr int kIntegrationPointsFirst = 373;  // 373..381 per solid class
inline constexpr int kResultIntervalCurve = 477;
inline constexpr int kAsciiIntervalCurve = 478;
inline constexpr int kSensorCount = 479;
inline constexpr int kCheckRunOptionBitFirst = 590;  // 590..598: bits 0..8 of "m="
inline constexpr int kCheckRunFlag = 599;
inline constexpr int kTerminationCurve = 614;
inline constexpr int kStiffnessDamping = 620;
inline constexpr int kInputErrorFlag = 615;
inline constexpr int kLogFilesFlag = 622;
inline constexpr int kContactAddedMassFlag = 624;
inline constexpr int kMessageKeywordId = 625;
inline constexpr int kMessageCommandIndex = 626;
inline constexpr int kMessageLineOffset = 627;
inline constexpr int kMessageFieldNumber = 628;
inline constexpr int kContactCount = 629;
inline constexpr int kContactTriangleCount = 630;
inline constexpr int kLargestAccelerationRequest = 632;
inline constexpr int kPluginStatus = 635;
inline constexpr int kCandidatesPerContactPoint = 637;  // 20, 30 or 50
inline constexpr int kUserMaterialLibrary = 651;
inline constexpr int kRebarNodeCount = 652;
inline constexpr int kRebarTrussCount = 653;
inline constexpr int kRebarGroupCount = 656;
inline constexpr int kTopologyChanged = 659;
inline constexpr int kContactRebarFirstInt = 670;
inline constexpr int kInfoEchoSuppression = 874;
inline constexpr int kContactRebuild = 875;
inline constexpr int kErosionPending = 876;
inline constexpr int kParticleErosion = 878;
inline constexpr int kParticleSetupOptionA = 879;  // particle-domain set-up options (0 by default)
inline constexpr int kBlastExport = 881;
inline constexpr int kContactPointCount = 1187;  // contact points of the contact search
inline constexpr int kParticleDomainRun = 1189;
inline constexpr int kParticleSubdomainCount = 1190;
inline constexpr int kBenchmarkRun = 1191;
inline constexpr int kPrescribedCoordinates = 1192;
inline constexpr int kParticleSetupOptionB = 1196;
inline constexpr int kMessageValue = 1199;
inline constexpr int kMessageSeriesFlag = 1200;
inline constexpr int kMessageIncludeOffset = 1201;
inline constexpr int kMaterialStageErosionCounter = 1214;
inline constexpr int kGeneratedIdBase = 1216;
inline constexpr int kRestartDumpWordA = 1217;
inline constexpr int kRestartDumpWordB = 1229;
inline constexpr int kDebugWord = 2036;
inline constexpr int kCheckRunOptionFlag = 2071;
inline constexpr int kEnergiesPulled = 2072;
inline constexpr int kExtendedSensorCount = 2078;
inline constexpr int kDamperCount = 2079;
inline constexpr int kVulnerableAreaMode = 2084;
// Fragments found so far: element fragments and particle-domain fragments
// (read by the result database at every frame).
inline constexpr int kElementFragmentCount = 1193;
inline constexpr int kParticleFragmentCount = 3114;
inline constexpr int kDumpIntervalCurve = 2088;
inline constexpr int kPetrifyCount = 3096;
inline constexpr int kPetrifySwitched = 3097;  // 1 after a step in which a petrify command switched
inline constexpr int kActivationRecords = 3093;  // ACTIVATE_ELEMENT records (command x element)
// Deck reader: input-line store and unit systems.
inline constexpr int kInputLineCount = 2901;    // lines in the input-line store
inline constexpr int kRepeatLineCount = 2902;   // lines in the repeat-body store
inline constexpr int kInputLineCursor = 2903;   // lines of the input-line store read back
inline constexpr int kConcealLevel = 2904;      // depth of open ~secret/~conceal blocks
inline constexpr int kLineConcealFlag = 2905;   // concealed flag of the last line stored or read
inline constexpr int kModelUnitSystem = 2906;   // 0 none, 1..8 SI .. MMMGMS
inline constexpr int kInputUnitSystem = 2907;   // unit system of the text being read
inline constexpr int kTemperatureScale = 2908;  // 0 default, 1 "C", 2 "F"
// Counts kept by their stores, at word numbers chosen here:
inline constexpr int kCurveMaxId = 2985;          // largest curve/function ID; ip_lc_u2i length
inline constexpr int kIntegralCurveCount = 2986;  // integral records (one per curve record)
inline constexpr int kCurveRecordCount = 2987;    // curve, function and integral records
inline constexpr int kCurveRealCount = 2988;      // sizing count of the curve data
inline constexpr int kMapCount = 2989;
inline constexpr int kCurveCount = 2990;  // curve records: *CURVE commands (1 reserved when none)
inline constexpr int kFunctionCount = 2991;
inline constexpr int kPathCount = 2992;
inline constexpr int kTableCount = 2993;
inline constexpr int kThicknessSensorCount = 2994;
inline constexpr int kSectionCount = 2995;
inline constexpr int kElementSetCount = 2996;
inline constexpr int kExecutedLineCounter = 3098;
inline constexpr int kDirectionalAddedMass = 3102;
inline constexpr int kElementSetDefinitionCount = 3106;
inline constexpr int kFrequencyCutoffCount = 3109;
inline constexpr int kParticleStructureContact = 3111;
// PARTICLE_PRESCRIBE_STATE commands (word chosen here).
inline constexpr int kPrescribedStateCount = 3145;
inline constexpr int kTeleportFlag = 3117;
inline constexpr int kCfdOn = 3122;
inline constexpr int kPeriodicPairCount = 3124;
inline constexpr int kModelBuildProgressStep = 3133;
inline constexpr int kPenetrationRelaxation = 3138;
inline constexpr int kScriptCodeBlockCount = 3142;
// Script modules and function references the run recorded in ip_script_python
// (the restart dump restores them by these two counts).
inline constexpr int kScriptModuleCount = 3091;
inline constexpr int kScriptReferenceCount = 3092;
inline constexpr int kNodeMotionExportCount = 3144;

// Model build: command counts, switches and model counts of the build driver
// (words 2401..2499 chosen here).
inline constexpr int kSplitRecordCount = kNodeSplitting;
inline constexpr int kBcMotionCount = 2401;
inline constexpr int kBcTemperatureCount = 2402;
inline constexpr int kLoadPressureCount = 2403;
inline constexpr int kLoadForceCount = 2404;
inline constexpr int kLoadAirBlastCount = 2405;
inline constexpr int kLoadDampingCount = 2406;
inline constexpr int kLoadCentrifugalCount = 2407;
inline constexpr int kSmsClusterCount = 2408;
inline constexpr int kSmsRollingCount = 2409;
inline constexpr int kBcPeriodicCount = 2410;
inline constexpr int kParticleDomainCount = 2411;
inline constexpr int kAddedMassCount = 2412;
inline constexpr int kGlueLineCount = 2413;
inline constexpr int kGlueSurfaceCount = 2414;
inline constexpr int kSpotWeldCount = 2415;
inline constexpr int kFragmentCleanupCount = 2418;
inline constexpr int kPathProjectionCount = 2419;
inline constexpr int kMaterialDirectionsGiven = 2420;
inline constexpr int kAddedMassOn = 2421;
inline constexpr int kBetaSwitch = 2422;
inline constexpr int kDebugLevel = kDebugWord;
inline constexpr int kSpeedOptionFirst = 2423;  // 2423..2430: the eight SPEED integers
inline constexpr int kRigidBodyUpdate = 2431;
inline constexpr int kAnalysisType = 2432;
inline constexpr int kThreadCount = 2433;
inline constexpr int kRebarContact = kContactRebarFirstInt;
// The *TIME step curve and functions (internal indices, 0 = none).
inline constexpr int kTimeStepCurve = 146;
inline constexpr int kMinTimeStepFunction = 585;
inline constexpr int kMaxTimeStepFunction = 3130;
inline constexpr int kMaxDumpFiles = 2073;  // dump files kept, 1..9
// Restart selection of the keyword-deck restart: entity type (6 part, 7 part
// set, 100 all parts; 0 none) and ID; the length of ip_restart_list; the
// OUTPUT_STATE switches 3..6 (no velocities, no binary state, no initial
// contact state, no merge and refinement blocks).
inline constexpr int kRestartPartSelection = 221;
inline constexpr int kRestartPartId = 222;
inline constexpr int kRestartListLength = 173;
inline constexpr int kRestartOptionFirst = 638;  // 638..641: OUTPUT_STATE integers 3..6
inline constexpr int kRestartOptionCount = 4;
inline constexpr int kFragmentListOutput = 2446;
inline constexpr int kDumpBeyondEnd = 29;    // non-zero: no restart dumps
inline constexpr int kOutputOption1 = 2449;  // OUTPUT integer fields 1 and 2
inline constexpr int kOutputOption2 = 2450;
// OUTPUT integer field 7: 1 writes every integration point to the result
// database, 0 (the default) the reduced set.
inline constexpr int kOutputAllPoints = 610;
inline constexpr int kMaterialLibraryUsed = 2451;
inline constexpr int kMaterialObjectsUsed = 2452;
inline constexpr int kGeometryCount = 2453;
inline constexpr int kPartSetCount = 2454;
inline constexpr int kCoordinateSystemCount = 2455;
inline constexpr int kDiscretizedFunctionCount = 2456;
inline constexpr int kEosCount = 2457;
inline constexpr int kSpecimenCount = 2458;
inline constexpr int kSmsLinearCount = 2459;
inline constexpr int kMassScalingMode = kSelectiveMassScaling;
inline constexpr int kLargestPartId = 2460;
inline constexpr int kElementTablesReady = 2461;
inline constexpr int kSolidGroupFirst = 2462;  // 2462..2470: part runs per solid class
inline constexpr int kNodeSplittingOn = 2473;
// 1 when a partner face of a split node received a cohesive law (word 3147 chosen here).
inline constexpr int kCohesiveSoftening = 3147;
inline constexpr int kExprFunctionGuard = 2474;  // 1 while the build's function data are unready
inline constexpr int kFunctionSlotCount = 2475;
inline constexpr int kBrittleDamageArrays = 2476;  // 1 when a material needs the _dmgb arrays
// Geometry, merge and initial-state phases of the build (words 2493, 2495,
// 2564, 3055 and 3065 chosen here).
inline constexpr int kFaceSetCount = 2493;              // SET_FACE commands
inline constexpr int kInitialStateCount = 2495;         // INITIAL_STATE commands
inline constexpr int kInitialDamageMapCount = 2564;     // INITIAL_DAMAGE_MAP commands
inline constexpr int kCleanupCount = 2690;              // CLEANUP_ELEMENT commands
inline constexpr int kOutputDamageMapCount = 2691;      // OUTPUT_DAMAGE_MAP commands
inline constexpr int kNodeToFaceMergeCount = 3055;      // MERGE_NODE_TO_FACE commands
inline constexpr int kRefineInterfaceFaceCount = 3065;  // faces listed in ip_refine_interface
// Component boxes remeshed after the run: the records of ip_remesh_box (word
// 2687 chosen here).
inline constexpr int kRemeshBoxCount = 2687;
// Trim lines: the TRIM commands, read by the run-time cut every cycle (word
// 2684 chosen here).
inline constexpr int kTrimLineCount = 2684;
// Initial state: output selections and the particle-domain words the
// initial velocities read (words 2496..2498 chosen here).
inline constexpr int kOutputElementCount = 2496;
inline constexpr int kParticlePartMode = 2497;  // 1: particles stored part after part
inline constexpr int kParticlePartCount = 2498;
// Contact, loads and outputs, mass scaling (words 2574..2577 chosen here; words
// 2603..2699 are still free for words of our own).
inline constexpr int kContactForceOutputCount = 2574;  // OUTPUT_CONTACT_FORCE commands
inline constexpr int kFaceLoadCount = 2575;            // pressure, shear and air-blast face loads
inline constexpr int kParticleLoadSource = 2576;       // -1 SPH, 1 particle domain or gas solver
inline constexpr int kElementFreeComponentCount = 2577;
// Surface-to-surface contact (words 2600..2602 chosen here): the number of
// contact nodes (ip_csup_node entries), the switch set when a CONTACT turns
// friction work into heat, and the countdown of the on-the-fly geometry
// checks of the per-cycle set-up (100 at the model build).
inline constexpr int kContactNodeCount = 2600;
inline constexpr int kFrictionHeatFlag = 2601;
inline constexpr int kGeometryCheckCounter = 2602;
// 1 once the part information holds internal material indices (before it,
// ip_part_matid holds the material ID as written, 0 for none; word 2579 chosen here).
inline constexpr int kPartMaterialsIndexed = 2579;
// Initial states of the points and the restart rebuild (words 2640, 2641 chosen here).
inline constexpr int kSurfaceFlawDrawsStarted = 2640;  // the discarded first draws are done
inline constexpr int kUserOutputCount = 2641;          // OUTPUT_USER records
// Rigid bodies (words 2661..2662 chosen here): the RIGID_BODY_DAMPING and
// CONNECTOR_RIGID command counts, kept for the cycle after the keyword data
// are dropped.
inline constexpr int kRigidDampingCount = 2661;
inline constexpr int kRigidConnectorCount = 2662;

// Surface geometry: switches read by face areas, node normals, exterior faces.
inline constexpr int kSpringCount = 177;
inline constexpr int kPowderBurnPresent = 668;  // 1 when a material of type 39 is defined
inline constexpr int kSphWaterEntryContact = 882;
inline constexpr int kCrackTipMarking = 3107;  // non-zero: crack-tip flags wanted in history

// Output driver and ASCII histories (words 3052..3069 chosen here).
// The restart dump relies on these numbers (they are part of its format).
inline constexpr int kFrameCounter = 143;        // result frames written so far
inline constexpr int kDumpCounter = 142;         // dump file written last, 1..kMaxDumpFiles
inline constexpr int kMotionNodeCount = 3053;    // nodes whose motion is recorded
inline constexpr int kRecordCounter = 3054;      // motion records taken
inline constexpr int kNodeImpulseOutput = 3056;  // nodal impulse intensities computed
inline constexpr int kFormingOutput = 3057;      // sheet thickness for forming output
inline constexpr int kContactWear = 3058;
inline constexpr int kSectionQuery = 3059;  // an expression reads section results
inline constexpr int kBoltFailureCount = 3060;
inline constexpr int kJIntegralCount = 3061;
inline constexpr int kWitnessPlateCount = 3062;
inline constexpr int kChemicalEnergy = 3063;  // a material with chemical energy is present
inline constexpr int kFractureEnergy = 3064;  // fracture or delamination energy can be dissipated
inline constexpr int kPartSensorCount = 3066;
inline constexpr int kUserCollectionCount = 3067;
// Sensor kinds counted by the sensor set-up (words 3080..3085 chosen here).
inline constexpr int kParticleSensorCount = 3080;
inline constexpr int kRebarSensorCount = 3081;
inline constexpr int kSphSensorCount = 3082;
inline constexpr int kCfdSensorCount = 3083;
inline constexpr int kFeSensorCount = 3084;
inline constexpr int kAirBlastSensorCount = 3085;
// 3-D springs between parametric points of two elements: count and the
// capacity of their arrays (words 3088, 3089 chosen here).
inline constexpr int kSpring3dCount = 3088;
inline constexpr int kSpring3dCapacity = 3089;

// Loads: gravity slots (direction, curve, added-mass switch, coordinate system
// per slot), the node-load and prescription record counts.
inline constexpr int kGravityIntFirst = 2477;  // 2477..2488: 4 words x 3 slots
inline constexpr int kNodeLoadCount = 2489;
inline constexpr int kPrescribedNodeRecords = 2491;
inline constexpr int kParticleFollowSolids = 2492;  // 1: the particles follow the solids

// Late build phases: the SPH jet kind (1 axial, 2 planar, 0 none), the GPU
// device and priority requests, the face-load record count and the switch of
// particle loads on nodes (words 3052 and 2578 chosen here; the face-load count
// and the particle-load switch are the words above).
inline constexpr int kSphJetKind = 3115;
inline constexpr int kGpuDeviceNumber = 3052;  // first GPU_DEVICE value, -1 without one
inline constexpr int kGpuPriority = 2578;      // first GPU_PRIORITY value

// Material stage and material cards (words 2560..2574 and 2580 chosen here).
inline constexpr int kGpuFmatToHost = 2560;      // copy deformation gradients from the GPU
inline constexpr int kGpuUmatToHost = 2561;      // copy right stretch tensors from the GPU
inline constexpr int kGpuMaterialType40 = 2559;  // material type 40 is in use
inline constexpr int kPressureSmoothingInterval = 2562;
inline constexpr int kPressureSmoothingCountdown = 2584;  // cycles to the next distribution
inline constexpr int kEosInMaterials = 2563;              // a material names an equation of state
inline constexpr int kCommandConcealed = 2565;      // the current command lay in a concealed part
inline constexpr int kBrittleDamageOn = 2566;       // brittle damage in use
inline constexpr int kStrainCrackDirection = 2567;  // strain-based crack direction in use
inline constexpr int kStressCrackDirection = 2568;  // stress-based crack direction in use
inline constexpr int kFractureEnergyTracked = 2569;
inline constexpr int kAttentionWritten = 2570;
inline constexpr int kStressSplitPresent = 2571;  // a material has failure type 3
inline constexpr int kMixedCrackDirection = 2572;
inline constexpr int kRegularisedDamage = 2573;
// Switches of the later material types (words 2580..2583 chosen here).
inline constexpr int kCreepPresent = 2580;         // a creep material: creep strain column
inline constexpr int kTripResultColumns = 2581;    // a TRIP material: its result columns
inline constexpr int kTripMaterialPresent = 2582;  // a TRIP material: read by the thermal step
inline constexpr int kThermalRunawayCount = 2583;  // a battery material: thermal-runaway burn
// Heat transfer (words 2620..2622 chosen here): the calls of the thermal step
// since its heat step last ran, and the conduction element and face counts.
inline constexpr int kThermalCallCounter = 2620;
inline constexpr int kConductionElementCount = 2621;
inline constexpr int kConductionFaceCount = 2622;
// Heat loads and radiation (words 2623..2627 chosen here): LOAD_THERMAL_BODY
// commands and their element entries, LOAD_THERMAL_SURFACE commands and their
// face entries, LOAD_THERMAL_RADIATION commands.
inline constexpr int kThermalBodyLoadCount = 2623;
inline constexpr int kThermalBodyEntryCount = 2624;
inline constexpr int kThermalSurfaceLoadCount = 2625;
inline constexpr int kThermalSurfaceEntryCount = 2626;
inline constexpr int kRadiationCount = 2627;
// The deck holds texture or material-direction commands: the wall thickness
// is measured at the model build.
inline constexpr int kWallThicknessForDirections = 2650;

// Stable time step and element mass scaling.
inline constexpr int kStepDropWarnings = 127;  // warnings given; they are written while 1..10
inline constexpr int kSmsMatrixChanged = 185;
inline constexpr int kSmallestListCount = 340;    // entries of the smallest-step list, 0..20
inline constexpr int kSmallestListIdFirst = 341;  // 341..360: their user element IDs
inline constexpr int kTimeStepCount = 619;
inline constexpr int kHeatTransferActive = 621;
inline constexpr int kRollingMassScaling = 2074;
inline constexpr int kApolloCoupling = 3099;

// Message value word sentinels.
inline constexpr int32_t kNoMessageValue = -12345;
inline constexpr int32_t kEchoInputLine = -123456;

// ---- Words of rglobal_ -------------------------------------------------------
inline constexpr int kCurrentTime = 1;
inline constexpr int kTerminationTime = 2;
inline constexpr int kAveragedStep = 3;  // 0.5 (previous + current step), velocity update
inline constexpr int kTimeStepScaleFactor = 4;
inline constexpr int kResultInterval = 5;
inline constexpr int kAsciiInterval = 6;
inline constexpr int kPreviousTimeStep = 7;
inline constexpr int kTimeStep = 8;
inline constexpr int kTimeStepMin = 9;
inline constexpr int kTimeStepMax = 10;
inline constexpr int kDumpInterval = 11;
inline constexpr int kTotalInternalEnergy = 12;
inline constexpr int kResultAccumulator = 15;
inline constexpr int kAsciiAccumulator = 16;
inline constexpr int kDumpAccumulator = 17;
inline constexpr int kSmsStartTime = 19;
inline constexpr int kCriticalTimeStep = kAveragedStep;  // running minimum of the step stage
inline constexpr int kSmallestElementStep = 20;          // of the previous cycle
inline constexpr int kParticleTimeStep = 23;             // 9.9e19 or more: no particle domain
inline constexpr int kConnectorTimeStep = 31;
inline constexpr int kErodedMass = 21;
// Contact energies of the current ASCII output (elastic, friction; damping in
// 10041): the contact histories add them, the ASCII stage clears them after
// each call.
inline constexpr int kContactEnergyFirst = 32;
inline constexpr int kSphTimeStepLimit = 34;
inline constexpr int kDampingEnergy = 10040;
inline constexpr int kContactDampingEnergy = 10041;
inline constexpr int kExternalWork = 10042;
inline constexpr int kUnitScaleFactorFirst = 2101;    // 2101..2900: 100 quantities x 8 systems
inline constexpr int kSmallestTimeStepFirst = 10043;  // 10043..10062
inline constexpr int kSmallestTimeStepCount = 20;
inline constexpr int kTimeStepHistoryFirst = 10063;  // 10063..10082
inline constexpr int kMassScalingLimit = 10083;
inline constexpr int kModelScaleFactorFirst = 10084;  // 10084..10183: quantity q at + q - 1
inline constexpr int kThermalTimeStepLimit = 10188;
inline constexpr int kHeatFluxAccumulator = 10189;
inline constexpr int kLargestAcceleration = 10192;
inline constexpr int kRebarEnergyFirst = 10194;     // 10194..10197: rebar energy totals
inline constexpr int kParticleVelocityCap = 11214;  // soil and SPH particles
inline constexpr int kGasParticleVelocityCap = 11215;
inline constexpr int kNodeVelocityCap = 11216;
inline constexpr int kCfdVelocityCap = 11601;
inline constexpr int kParticleContactFirst = 11602;  // 11602..11609: PARTICLE_CONTACT reals
inline constexpr int kParticleContactTimeStep = 11200;
// Values offered to expression functions while the *TIME functions run.
inline constexpr int kFunctionTimeStep = 11392;
inline constexpr int kFunctionTime = 11393;
inline constexpr int kFunctionKineticEnergy = 11425;
inline constexpr int kFunctionAddedMassEnergy = 11426;
inline constexpr int kJointTimeStepLimit = 11529;
inline constexpr int kContactTimeStep = 11531;
inline constexpr int kDamperTimeStep = 11532;
inline constexpr int kRebarTimeStep = 11535;
inline constexpr int kSphContactTimeStep = 11536;
inline constexpr int kCfdTimeStep = 11651;
inline constexpr int kStartTime = 11637;
inline constexpr int kPreviousCycleTimeStep = 11638;  // kept for material functions and activation
inline constexpr int kPreviousCycleTime = 11639;
// Energy words: the totals of the energy balance and the energies each
// subsystem keeps for it.
inline constexpr int kTotalKineticEnergy = 13;  // deformable parts, physical + non-physical
inline constexpr int kTotalPhysicalKinetic = 14;
inline constexpr int kRigidKineticEnergy = 18;
inline constexpr int kSpringEnergyFirst = 28;  // 28..30: elastic, kinetic, dissipated
inline constexpr int kSphViscosityEnergy = 36;
inline constexpr int kParticleEnergyFirst = 37;  // 37..39: kinetic, internal, boundary flux
inline constexpr int kJointEnergyFirst = 10184;  // 10184, 10185: elastic, dissipated
inline constexpr int kSoilDampingEnergy = 10186;
inline constexpr int kExternalThermalWork = 10187;
inline constexpr int kFractureEnergyTotal = 10190;
inline constexpr int kPointConnectorEnergy = 10191;
inline constexpr int kUnburnedChemicalEnergy = 11199;
inline constexpr int kSoilFrictionEnergy = 11204;
inline constexpr int kAddedMassKinetic = 11206;
inline constexpr int kAddedMassTotal = 11207;
inline constexpr int kAddedMassMomentumFirst = 11208;  // 11208..11210
inline constexpr int kAddedMassMomentFirst = 11211;    // 11211..11213: sum of m x
inline constexpr int kGlueEnergyFirst = 11217;         // 11217, 11218: elastic, dissipated
inline constexpr int kSpotWeldEnergyFirst = 11219;     // 11219, 11220: elastic, dissipated
inline constexpr int kDamperEnergyFirst = 11533;       // 11533, 11534: elastic, dissipated
inline constexpr int kDampingHistoryFirst = 11641;     // 11641..11646
inline constexpr int kCfdEnergyFirst = 11652;  // 11652..11655: internal, kinetic, undetonated, flux
inline constexpr int kFrequencyCutoffKinetic = 11657;
// Words 11611..11636 chosen here (11641..11657 hold energy and damping words).
inline constexpr int kGravityRealFirst = 11611;  // 11611..11616: scale, value x 3 slots
inline constexpr int kSymmetryTolerance = 11617;
inline constexpr int kParticleDomainEnergyInput = 11621;  // energy given to the particles
// Work the cohesive pair forces did beyond the fracture-energy total that
// their law books (word 11624 chosen here); with the energy the pairs still
// store it gives the balance the cohesive work.
inline constexpr int kCohesiveWorkExcess = 11624;
// Contact search budget: nodal travel still allowed before the candidate
// lists are rebuilt (0 at the model build, so the first cycle searches), and
// the budget fixed at the last search (words 11622, 11623 chosen here).
inline constexpr int kSearchBudget = 11622;
inline constexpr int kLastSearchBudget = 11623;
// Energy that changes of the time step gave the integrated motion (word 11636
// chosen here): the central-difference step conserves, for a step dt,
// 1/2 m v(n-1/2).v(n+1/2) plus the internal energy; a new step keeps the
// positions and the velocities at the nodes' time and so changes that sum by
// 1/8 m |a|^2 (dt-^2 - dt+^2) over the nodes. Summed over the run, it takes
// its place in the energy balance.
inline constexpr int kStepChangeEnergy = 11636;
// The loads the rebar slip springs start with when their bonds fail (word
// 11635 chosen here): each spring starts at the bond strength over its
// elastic slip range, an energy no force put in, which it holds in the
// rebar's elastic energy and may give to the motion; summed over the run,
// it takes its place in the energy balance alone, as the step changes do.
inline constexpr int kRebarBondStartEnergy = 11635;
// The energy watch's memory of the run (words 11625..11634, 11620 chosen here), in
// the global record so that a dump carries it and a continued run judges its
// balance against the same start, totals and torn element as the
// uninterrupted one: flags (1 started, 2 the unstable note written), the
// first balance, the largest total energy, the largest energy kept, the
// created energy that first passed the run-away mark, the round-off level,
// the first torn element's user ID, erosion code and time, the first total
// energy and the largest energy brought in since (words 11634, 11620).
inline constexpr int kWatchFlags = 11625;
inline constexpr int kWatchFirstBalance = 11626;
inline constexpr int kWatchLargestTotal = 11627;
inline constexpr int kWatchLargestKept = 11628;
inline constexpr int kWatchFirstPast = 11629;
inline constexpr int kWatchResolution = 11630;
inline constexpr int kWatchTornElement = 11631;
inline constexpr int kWatchTornCode = 11632;
inline constexpr int kWatchTornTime = 11633;
inline constexpr int kWatchFirstTotal = 11634;
inline constexpr int kWatchLargestInflow = 11620;

// Sets every word of both records, dump_flag_ and customer_info_ to their
// start-up defaults.
void set_global_defaults_();

// Copies text into a fixed-length field, cut or blank-padded to the field.
void set_fixed_text(std::span<char> field, std::string_view text);
// A fixed-length field without its trailing blanks.
std::string_view trimmed_fixed_text(std::span<const char> field);
