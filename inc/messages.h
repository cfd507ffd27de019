// Numbered messages: the message catalogue, the message context routines and
// the error file "kestrom.err".
//
// A routine that finds a fault fills the message context (which command, which
// line of which input file, an optional value or echoed input line), names a
// message by its constant below and says whether the run stops. The message
// routines print the context line and the text on the screen and in the info
// file, write one record to the error file and, for a stopping error, release
// the GPU driver and end the process with exit code 1.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// ---- Message catalogue -------------------------------------------------------
// Texts used with a command context, numbers 1 to 313, each at most 99
// characters (stored with one leading blank, shown without it). 183 and 285
// have no text; 133 is empty (only a value is shown).
// X(number, constant, text)
// clang-format off
#define KESTROM_KEYWORD_MESSAGES(X) \
  X(1, kMsgInvalidPartId, "Invalid part ID") \
  X(2, kMsgInvalidPartSetId, "Invalid part set ID") \
  X(3, kMsgInvalidMaterialId, "Invalid material ID") \
  X(4, kMsgInvalidMaterialType, "Invalid material type") \
  X(5, kMsgInvalidGeometryId, "Invalid geometry ID") \
  X(6, kMsgInvalidEquationOfStateId, "Invalid equation-of-state ID") \
  X(7, kMsgInvalidNodeSetId, "Invalid node set ID") \
  X(8, kMsgInvalidFaceSetId, "Invalid face set ID") \
  X(9, kMsgInvalidElementId, "Invalid element ID") \
  X(10, kMsgInvalidCurveFunctionId, "Invalid curve/function ID") \
  X(11, kMsgInvalidEntityType, "Invalid entity type") \
  X(12, kMsgConflictingPartDefinitions, "Conflicting part definitions") \
  X(13, kMsgInvalidCoordinateSystemId, "Invalid coordinate system ID") \
  X(14, kMsgCannotPrescribeAcceleration, "Can not prescribe acceleration") \
  X(15, kMsgConflictingNodeDefinitions, "Conflicting node definitions") \
  X(16, kMsgInvalidNodeId, "Invalid node ID") \
  X(17, kMsgPartMustBeRigid, "Part must be rigid") \
  X(18, kMsgTooManyRigidBodyCommands, "Maximum 10 commands allowed for each rigid body") \
  X(19, kMsgSetDefinedTwice, "Set defined more then once") \
  X(20, kMsgMultipleCommandsNotAllowed, "Multiple commands not allowed") \
  X(21, kMsgTooFewNodesNearOrigin, "Can not find enough nodes near origin of coordinate system") \
  X(22, kMsgInvalidUnitSystem, "Invalid unit system") \
  X(23, kMsgMultiplyDefinedCurveFunctionId, "Multiply defined curve/function ID") \
  X(24, kMsgCurveIsNotFunction, "Curve is not a function") \
  X(25, kMsgNoSlaveNodes, "There are no slave nodes") \
  X(26, kMsgNoMasterFaces, "There are no master faces") \
  X(27, kMsgMultiplyDefinedElementId, "Multiply defined element ID's") \
  X(28, kMsgInvalidPolynomialOrder, "Invalid polynomial order") \
  X(29, kMsgMultiplyDefinedNodeId, "Multiply defined node ID") \
  X(30, kMsgSeedNodeMissing, "Seed node does not exist") \
  X(31, kMsgSeedNodeInternal, "Seed node must not be internal") \
  X(32, kMsgEmptySet, "Empty set") \
  X(33, kMsgSeedNodesNotOnOneFace, "Seed nodes must belong to the same face") \
  X(34, kMsgInvalidGeometryType, "Invalid geometry type") \
  X(35, kMsgMultiplyDefinedGeometryId, "Multiply defined geometry ID") \
  X(36, kMsgInvalidDensity, "Invalid density") \
  X(37, kMsgInvalidYoungModulus, "Invalid Young's modulus") \
  X(38, kMsgInvalidPoissonRatio, "Invalid Poisson's ratio") \
  X(39, kMsgInterdependentNodeChainTooLong, "Too long chains of interdependent nodes") \
  X(40, kMsgInvalidEquationOfStateType, "Invalid equation-of_state type") \
  X(41, kMsgInvalidGridId, "Invalid grid ID") \
  X(42, kMsgOnlyOneSphFluidCommand, "Only one command allowed for SPH fluid") \
  X(43, kMsgSoilGeometryOutsideAirDomain, "Soil geometry outside air domain") \
  X(44, kMsgExplosiveGeometryOutsideAirDomain, "High explosive geometry outside air domain") \
  X(45, kMsgInvalidSoilType, "Invalid soil type") \
  X(46, kMsgSlavePartRigid, "Slave part can not be rigid") \
  X(47, kMsgInvalidLogicalExpressionId, "Invalid logical expression ID") \
  X(48, kMsgNotEnoughMemory, "Not enough memory allocated") \
  X(49, kMsgInvalidExpression, "Invalid expression") \
  X(50, kMsgMultiplyDefinedMaterialId, "Multiply defined material ID") \
  X(51, kMsgMultiplyDefinedPartSetId, "Multiply defined part set ID") \
  X(52, kMsgShellElementsMustBeRigid, "Shell elements must be rigid") \
  X(53, kMsgTerminationBeforeActivation, "Termination time occurs before activation time") \
  X(54, kMsgInvalidNodeSpacing, "Invalid node spacing in geometry with ID") \
  X(55, kMsgMultipleSymmetryPlaneCommands, "Multiple symmetry plane commands is not supported") \
  X(56, kMsgNodeInSeveralClusters, "Node can only occur in one cluster") \
  X(57, kMsgCannotPrescribeRigidSlavePart, "Can not prescribe motion of a rigid body slave part") \
  X(58, kMsgInvalidPartRange, "Invalid part range") \
  X(59, kMsgBadPointDistributionConvergence, "Bad convergence in distribution of points") \
  X(60, kMsgInvalidCurveInterval, "Invalid curve interval") \
  X(61, kMsgInvalidDamagePropertyId, "Invalid damage property command ID") \
  X(62, kMsgInvalidDamageType, "Invalid damage type") \
  X(63, kMsgInvalidThermalPropertyId, "Invalid thermal property command ID") \
  X(64, kMsgTooManyUnitSystemCommands, "Maximum one unit system command is allowed") \
  X(65, kMsgRotationalConstraintNeedsRigidBody, "Rotational constraints are only allowed for rigid bodies") \
  X(66, kMsgMultiplyDefinedFaceSetId, "Multiply defined face set ID") \
  X(67, kMsgVolfsSurfaceNotClosed, "Surface integral (volfs) indicates a non-closed surface") \
  X(68, kMsgIdsForAllOrNone, "ID's must either be defined for all commands or for none of the commands") \
  X(69, kMsgInvalidContactReference, "Reference to invalid contact ID") \
  X(70, kMsgInvalidFailureId, "Invalid failure ID") \
  X(71, kMsgSquareRootOfNegative, "Can not take the square root of a negative number") \
  X(72, kMsgBoltNutCountMismatch, "Number of bolts and nuts do not match") \
  X(73, kMsgUnitSystemRequired, "Unit system must be specified (see *UNIT_SYSTEM)") \
  X(74, kMsgNegativeMergeTolerance, "Negative tolerance in merge command with ID") \
  X(75, kMsgInvalidBcMotionReference, "Reference to invalid BC motion ID") \
  X(76, kMsgKinematicHardeningWithAnalyticCurve, "Combination of kinematical hardening and an analytical stress-strain curve is not allowed") \
  X(77, kMsgAnalyticCurveNotSupported, "Can not handle analytical stress-strain curves") \
  X(78, kMsgInvalidWeldSectionType, "Invalid weld section type") \
  X(79, kMsgKinematicHardeningNeedsMonotonicCurve, "Kinematical hardening requires a monotonically increasing stress-strain curve") \
  X(80, kMsgReferenceAboveMeltingTemperature, "Reference temperature (T0) must not be higher than the melting teperature (Tm)") \
  X(81, kMsgMineDryNeedsUnitSystem, "Built in function mine_dry requires a unit system (see *UNIT_SYSTEM)") \
  X(82, kMsgBoltNodeOnThreeSymmetryPlanes, "Bolt/nut node is located on three symmetry planes") \
  X(83, kMsgTooManyCyclicMergeDependencies, "Too many cyclic dependencies. Please try to avoid two-way merging") \
  X(84, kMsgInitialBelowReferenceTemperature, "Initial temperature must not be below the reference temperature") \
  X(85, kMsgAirDomainNoVolume, "Air domain has no volume") \
  X(86, kMsgSoilDomainNoVolume, "Soil domain has no volume") \
  X(87, kMsgExplosiveDomainNoVolume, "High explosive domain has no volume") \
  X(88, kMsgTooFewParticles, "Total number of particles is too small") \
  X(89, kMsgInvalidGeometrySetId, "Invalid geometry set ID") \
  X(90, kMsgInvalidCoordinateSystemId90, "Invalid coordinate system ID") \
  X(91, kMsgWasherThicknessMissing, "Washer thickness must be defined") \
  X(92, kMsgEmptyPartOrPartSet, "Empty part or part set") \
  X(93, kMsgInvalidAnalysisType, "Invalid analysis type") \
  X(94, kMsgInvalidDiscretizationComponent, "Invalid discretization of component") \
  X(95, kMsgZeroVolumeComponent, "Zero volume of component") \
  X(96, kMsgNutNotFoundNearBolt, "Failed to find nut near bolt node") \
  X(97, kMsgMasslessPart, "Massless part") \
  X(98, kMsgWrongElementType, "Wrong element type specified for element") \
  X(99, kMsgMissingNodeCoordinateSystem, "Missing node in coordinate system") \
  X(100, kMsgTooFewCurvePoints, "Too few data points in curve") \
  X(101, kMsgMergedFaceNotInLinearModel, "Node merged to a face that is not included in the linear model") \
  X(102, kMsgNoNodesInsideGeometry, "No nodes inside geometry") \
  X(103, kMsgExplosiveDomainOutsideParticleDomain, "High explosive domain seems to be completely outside of global particle domain") \
  X(104, kMsgZeroSeparationAngle, "Angle of separation is equal to zero for two family model") \
  X(105, kMsgFiberOrientationOneElementThick, "Fiber orientation algorithm can only handle one element in ply thickness direction") \
  X(106, kMsgPartDisplacementNeedsRigidBody, "Reference to part displacement (dxp,dyp,dzp) only works for rigid bodies") \
  X(107, kMsgBadElementConnectivity, "Bad nodal connectivity of element") \
  X(108, kMsgOneQuadSectionZeroRootOffset, "1-quad section type is not allowed if the root offset is zero") \
  X(109, kMsgRootOffsetNeedsOneQuadSection, "Only 1-quad section type is allowed for non-zero root offset") \
  X(110, kMsgMultiplyDefinedSensorId, "Multiply defined sensor ID") \
  X(111, kMsgDistanceToleranceTooLarge, "Too large distance tolerance") \
  X(112, kMsgNoExternalFaces, "No external faces") \
  X(113, kMsgNoExternalFacePart, "No external face in part") \
  X(114, kMsgNoExternalFacePartSet, "No external face in part set") \
  X(115, kMsgNoExternalFaceGeometrySet, "No external face in geometry set") \
  X(116, kMsgNoExternalFaceGeometry, "No external face in geometry") \
  X(117, kMsgNegativeFriction, "A negative coefficient of friction is not allowed") \
  X(118, kMsgInvalidFailureStrainParameter, "Invalid failure strain parameter") \
  X(119, kMsgInvalidInputFormat, "Invalid input format") \
  X(120, kMsgAllAirParticlesInsideParts, "All air particles are inside parts included in the particle-structure contact") \
  X(121, kMsgAllSoilParticlesInsideParts, "All soil particles are inside parts included in the particle-structure contact") \
  X(122, kMsgAllExplosiveParticlesInsideParts, "All high explosive particles are inside parts included in the particle-structure contact") \
  X(123, kMsgInvalidEntityType123, "Invalid entity type") \
  X(124, kMsgGlobalDomainNotGlobalCoordinates, "Global domain must be defined in global coordinates") \
  X(125, kMsgNegativeTimeStepScaleFactor, "Negative time step scale factor") \
  X(126, kMsgNegativeMaximumTimeStepSize, "Negative maximum time step size") \
  X(127, kMsgMultiplyDefinedSystems, "Multiply defined systems") \
  X(128, kMsgInvalidExplosiveType, "Invalid high explosive type") \
  X(129, kMsgInvalidSoilType129, "Invalid soil type") \
  X(130, kMsgNoNodesInsideEntity, "No nodes inside entity") \
  X(131, kMsgNegativeOutputInterval, "Negative output interval") \
  X(132, kMsgUnbalancedParentheses, "Unbalanced parentheses") \
  X(133, kMsgNoText, "") \
  X(134, kMsgNoInputDefined, "No input has been defined") \
  X(135, kMsgInvalidDefinitionDirection, "Invalid definition of direction") \
  X(136, kMsgInvalidTranslationalConstraint, "Invalid translational constraint") \
  X(137, kMsgInvalidRotationalConstraint, "Invalid rotational constraint") \
  X(138, kMsgCannotFindFile, "Can not find file") \
  X(139, kMsgRecursiveFileOpen, "Can not open file recursively") \
  X(140, kMsgInvalidSymmetryPlaneCombination, "Invalid combination of symmetry plane definitions") \
  X(141, kMsgInvalidEntityId, "Invalid entity ID") \
  X(142, kMsgUnexpectedEndOfFile, "Unexpected end of file") \
  X(143, kMsgInvalidFunctionId, "Invalid function ID") \
  X(144, kMsgInvalidElementSetId, "Invalid element set ID") \
  X(145, kMsgZeroOrNegativeJacobian, "Zero or negative Jacobian") \
  X(146, kMsgMultiplyDefinedTransformationId, "Multiply defined transformation ID") \
  X(147, kMsgParticleSensorRadiusNotPositive, "Discrete particle sensors must have a radius larger than zero") \
  X(148, kMsgR2NotLargerThanR1, "R2 must be larger than R1") \
  X(149, kMsgR2TooSmall, "R2 is too small") \
  X(150, kMsgElementCollapsedBySymmetryTolerance, "Collapsed element due to large symmetry plane tolerance") \
  X(151, kMsgInvalidCoordinateSystemType, "Invalid coordinate system type") \
  X(152, kMsgMaterialDirectionsMissing, "Material directions must be specified") \
  X(153, kMsgNotWithSphFluid, "Can not be combined with *SPH_FLUID") \
  X(154, kMsgWaterEntryGravityNotZ, "Gravity direction must be Z if using *SPH_WATER_ENTRY_LAB") \
  X(155, kMsgWaterEntryGravityNotPositive, "Gravity constant must be positive if using *SPH_WATER_ENTRY_LAB") \
  X(156, kMsgInvalidWaveType, "Invalid wave type") \
  X(157, kMsgWaterDomainSizeNotPositive, "Water domain size must be positive") \
  X(158, kMsgFluidVelocityAboveVmax, "The initial velocity of a fluid particle exceeds vmax") \
  X(159, kMsgMassNotPositive, "Mass must be positive") \
  X(160, kMsgCannotFindMaterialLibrary, "Can not find material library") \
  X(161, kMsgEosAlreadyDefined, "EOS already defined in material command") \
  X(162, kMsgInvalidEosId, "Invalid EOS ID") \
  X(163, kMsgPartSetContainsDeformablePart, "Part set contains deformable part") \
  X(164, kMsgPartSetNoValidPart, "Part set contains no valid part ID's") \
  X(165, kMsgPartSetOneValidPart, "Part set contains only one valid part ID") \
  X(166, kMsgMultiplyDefinedContactId, "Multiply defined contact ID") \
  X(167, kMsgPartSetInvalidPart, "Part set contains invalid part ID") \
  X(168, kMsgPlyOrientationAlongFaceNormal, "Ply orientation must not conincide with element face normal") \
  X(169, kMsgInvalidMasterPartId, "Invalid master part ID") \
  X(170, kMsgInvalidPenaltyStiffness, "Invalid penalty stiffness") \
  X(171, kMsgInvalidValue, "Invalid value") \
  X(172, kMsgAutoContactStiffnessNeedsUnitSystem, "Unit system is required for an automatic contact stiffness calculation") \
  X(173, kMsgDuplicatedGeometrySetId, "Duplicated geometry set ID") \
  X(174, kMsgDifferentiatedFunctionNotScalar, "Differentiated function must be scalar (not a field)") \
  X(175, kMsgNegativeMassScalingTimeStep, "Mass scaling time step size can not be negative") \
  X(176, kMsgMatlibCriticalError, "Critical error in MATLIB") \
  X(177, kMsgMatlibUsageError, "Usage error in MATLIB") \
  X(178, kMsgMatlibDatabaseError, "Database error in MATLIB") \
  X(179, kMsgMatlibMaterialNotFound, "Material not found in MATLIB") \
  X(180, kMsgMatlibBufferTooSmall, "Buffer is too small in MATLIB") \
  X(181, kMsgMatlibUnitSystemNotFound, "Unit system not found in MATLIB") \
  X(182, kMsgMatlibInvalidMaterialCommand, "Invalid material command in MATLIB") \
  X(184, kMsgMatlibDllNotFound, "MATLIB DLL not found") \
  X(185, kMsgMatlibNotAvailable, "MATLIB library is not available") \
  X(186, kMsgInvalidOperation, "Invalid operation") \
  X(187, kMsgLoadFailed, "Load failed") \
  X(188, kMsgInvalidGeometryDefinition, "Invalid geometry definition") \
  X(189, kMsgTooSmallTolerance, "Too small tolerance") \
  X(190, kMsgP0BelowHalfFc, "p0 must be equal to or larger than fc/2") \
  X(191, kMsgGammaHeBelowOne, "gamma_he must not be smaller than 1") \
  X(192, kMsgTooFewCircumferentialElements, "Minimum number of elements in circumferential direction is 4") \
  X(193, kMsgNoRebarNearSensor, "There is no rebar element in the vicinity of the sensor") \
  X(194, kMsgNoElementNearSensor, "There is no element in the vicinity of the sensor") \
  X(195, kMsgUnitConversionNeedsDataType, "Unit system conversion requires data type information") \
  X(196, kMsgMissingOperatorBeforeParenthesis, "Missing operator before left parenthesis") \
  X(197, kMsgMissingOperatorAfterParenthesis, "Missing operator after right parenthesis") \
  X(198, kMsgHeatCapacityMismatch, "Different heat capacities in material command and in *PROP_THERMAL") \
  X(199, kMsgHeatConversionFactorMismatch, "Different heat conversion factors in material command and in *PROP_THERMAL") \
  X(200, kMsgNotWithSms, "Can not be combined with *SMS") \
  X(201, kMsgMaximumOneCommandAllowed, "Maximum one command allowed") \
  X(202, kMsgInvalidNumber, "Invalid number") \
  X(203, kMsgThermalPropertyIdMissing, "Thermal property command ID is missing") \
  X(204, kMsgCannotPrescribeEmptyPart, "Can not prescribe motion of an empty part") \
  X(205, kMsgPhelInconsistentWithHel, "phel is inconsistent with HEL") \
  X(206, kMsgRebarDiameterMissing, "Please specify rebar diameter") \
  X(207, kMsgAllSphParticlesInsideParts, "All SPH particles are inside parts included in the particle-structure contact") \
  X(208, kMsgMultiplyDefinedCommandId, "Multiply defined command ID") \
  X(209, kMsgInvalidSensorId, "Invalid sensor ID") \
  X(210, kMsgInvalidRigidBodyJointId, "Invalid rigid body joint ID") \
  X(211, kMsgInvalidDirections, "Invalid directions") \
  X(212, kMsgCannotReadInput, "Can not read input") \
  X(213, kMsgMultiplyDefinedGlueLineId, "Multiply defined glue line ID") \
  X(214, kMsgMultiplyDefinedTableId, "Multiply defined table ID") \
  X(215, kMsgInvalidNumberDataColumns, "Invalid number of data columns") \
  X(216, kMsgInvalidTableId, "Invalid table ID") \
  X(217, kMsgDuctilityParameterTooSmall, "Ductility parameter too small") \
  X(218, kMsgMassZero, "Mass must not be zero") \
  X(219, kMsgPartRotationNeedsRigidBody, "Reference to part rotation (rxp,ryp,rzp) only works for rigid bodies") \
  X(220, kMsgInconsistentElasticProperties, "Inconsistent elastic properties") \
  X(221, kMsgInvalidTableId221, "Invalid table ID") \
  X(222, kMsgGeometryOutsideGlobalDomain, "Geometry outside global domain or completely overlapped by other sub-domain") \
  X(223, kMsgBadConnectivityAtElement, "Bad nodal connectivity at element") \
  X(224, kMsgInvalidFtFcRelation, "Invalid relationship between ft and fc") \
  X(225, kMsgMultiplyDefinedElementSetId, "Multiply defined element set ID") \
  X(226, kMsgBoltNodeMergedToOtherPart, "Bolt node merged to an element in a different part") \
  X(227, kMsgMultiplyDefinedSubDomainId, "Multiply defined sub-domain ID") \
  X(228, kMsgInvalidDelaminationEnergy, "Invalid delamination energy") \
  X(229, kMsgMultiplyDefinedDamageCommandId, "Multiply defined damage command ID") \
  X(230, kMsgFiberDamageOnsetBelowLocking, "Strain at onset of fiber damage (eps_f0) must not be smaller than the locking strain (eps_l)") \
  X(231, kMsgFailureStrainBelowDamageOnset, "Failure strain (eps_f) must not be smaller than the onset of fiber damage (eps_f0)") \
  X(232, kMsgMultiplyDefinedSpringId, "Multiply defined spring ID") \
  X(233, kMsgInvalidCommandId, "Invalid command ID") \
  X(234, kMsgInvalidC1C2, "Invalid c1 and/or c2") \
  X(235, kMsgInconsistentShearBulkModuli, "Shear and bulk moduli are inconsistent") \
  X(236, kMsgCompressiveStrengthWithLocking, "Compressive fiber strength can not be combined with a locking strain") \
  X(237, kMsgOnlyOneGlobalDomain, "Only one global domain is allowed") \
  X(238, kMsgCrossProductVectorLength, "Invalid vector length in cross product function") \
  X(239, kMsgAddSubtractVectorLength, "Invalid vector length in add or subtract operation") \
  X(240, kMsgNodeInTooManyElements, "A node is not allowed to be connected to more than 2000 elements") \
  X(241, kMsgPblastObsolete, "*PBLAST is obsolete, please use *PARTICLE_DOMAIN") \
  X(242, kMsgPblastAirObsolete, "*PBLAST_AIR is obsolete, please use *LOAD_AIR_BLAST") \
  X(243, kMsgPsoilObsolete, "*PSOIL is obsolete, please use *PARTICLE_DOMAIN") \
  X(244, kMsgInvalidPathId, "Invalid path ID") \
  X(245, kMsgMissingInput, "Missing input") \
  X(246, kMsgMissingContactIdOrEntityType, "Missing contact command ID or missing entity type") \
  X(247, kMsgFiberFillSumNotPositive, "Sum of fiber fill fractions must be larger than 0") \
  X(248, kMsgFiberFillSumAboveOne, "Sum of fiber fill fractions must not be larger than 1") \
  X(249, kMsgExplosiveCoVolumeTooLarge, "High explosive co-volume must be smaller than 0.74") \
  X(250, kMsgK0AboveK1, "K0 must not be larger than K1") \
  X(251, kMsgSphFluidObsolete, "*SPH_FLUID is obsolete, please use *SPH") \
  X(252, kMsgTetRefineLevelAboveTwo, "Refine level must not exceed 2 for tetrahedra elements") \
  X(253, kMsgPrismRefineLevelOdd, "Refine level must be an even number for pentahedra elements") \
  X(254, kMsgRefineThickNotAllowed, "Refine thick option can not be used at element") \
  X(255, kMsgTableNeedsFiveColumns, "Table must have 5 columns") \
  X(256, kMsgValueNotPositive, "Value must be larger than 0") \
  X(257, kMsgExplosiveGammaNotAboveOne, "High explosive gamma must be larger than 1") \
  X(258, kMsgUndefinedVariable, "Undefined variable") \
  X(259, kMsgFunctionStaticUnsupported, "*FUNCTION_STATIC is no longer supported") \
  X(260, kMsgClRegularizeNeedsMatMetal, "*PROP_DAMAGE_CL_REGULARIZE can only be combined with *MAT_METAL") \
  X(261, kMsgCoordinateOriginOutsideElements, "The coordinate system origin is not inside an element") \
  X(262, kMsgSphStateUndefinedMaterial, "SPH particles in binary state file reference to an undefined material ID") \
  X(263, kMsgPartNoHeatCapacity, "Part has no heat capacity") \
  X(264, kMsgParticleCountNotAboveOne, "Total number of particles must be larger than 1") \
  X(265, kMsgNoParticlesInsideGeometry, "No particles inside geometry") \
  X(266, kMsgUndefinedPressureCurveId, "Undefined ID of curve with pressure vs. inelastic volumetric strain") \
  X(267, kMsgTableNeedsSixOrSevenColumns, "The table needs to have 6 or 7 data columns") \
  X(268, kMsgInvalidXiP0FcCombination, "Invalid combination of xi, p0 and f_c (xi*p0 must be greater than f_c/3)") \
  X(269, kMsgInvalidGlobalDomainDimensions, "Invalid global domain dimensions") \
  X(270, kMsgAmbiguousRhaThickness, "Ambiguous definitions of critical equivalent RHA thickness") \
  X(271, kMsgInvalidSubDomainId, "Invalid sub-domain ID") \
  X(272, kMsgZeroVolume, "Zero volume") \
  X(273, kMsgFunctionInvalidPartId, "Invalid part ID referenced in *FUNCTION with ID=") \
  X(274, kMsgFunctionInvalidNodeId, "Invalid node ID referenced in *FUNCTION with ID=") \
  X(275, kMsgFunctionInvalidCurveId, "Invalid function/curve ID referenced in *FUNCTION with ID=") \
  X(276, kMsgShearCapTooLow, "Too low shear cap on failed material") \
  X(277, kMsgPartSetMissing, "Part set does not exist") \
  X(278, kMsgEmptyPartSetWithId, "Empty part set with ID=") \
  X(279, kMsgLineTooLong, "Maximum line length of 160 characters exceeded") \
  X(280, kMsgInvalidNumberParticles, "Invalid number of particles") \
  X(281, kMsgInvalidSpotWeldMass, "Invalid spot weld mass") \
  X(282, kMsgInvalidSpotWeldStiffness, "Invalid spot weld stiffness") \
  X(283, kMsgInvalidWaterDepth, "Invalid water depth") \
  X(284, kMsgYoungModulusTooSmall, "Young's modulus is too small") \
  X(286, kMsgCpuAllocationFailed, "Failed to allocate CPU memory") \
  X(287, kMsgParticleFillFailed, "Failed to fill particles in specified geometry") \
  X(288, kMsgDetonationPointOutsideExplosive, "Detonation point outside explosive material") \
  X(289, kMsgInvalidTimeStepSize, "Invalid time step size") \
  X(290, kMsgNotImplementedForNerivald, "Functionality is not implemented for Nerivald") \
  X(291, kMsgSurfacesDoNotMatch, "Surfaces do not match") \
  X(292, kMsgInvalidCellSize, "Invalid cell size") \
  X(293, kMsgInvalidGasType, "Invalid gas type") \
  X(294, kMsgUnclosedIfClause, "Unclosed ~if clause") \
  X(295, kMsgUnclosedRepeatLoop, "Unclosed ~repeat loop") \
  X(296, kMsgPenetrationCapacityNotPositive, "Penetration capacity must be larger than 0") \
  X(297, kMsgIntersectingHoles, "Intersecting holes") \
  X(298, kMsgInvalidRepeatArgument, "Invalid ~repeat argument") \
  X(299, kMsgHoleSurfaceNotFoundNearBolt, "Failed to find hole surface near bolt node") \
  X(300, kMsgMissingDataColumn, "Attempt to read from a non-existing data column") \
  X(301, kMsgNoElementsToIgnite, "No elements to ignite") \
  X(302, kMsgTooManyCfdCells, "Too many CFD cells") \
  X(303, kMsgTooSmallRadius, "Too small radius") \
  X(304, kMsgCfdSphCouplingNeedsGeometryUpdate, "Geometry update is required when having CFD-SPH coupling") \
  X(305, kMsgVmaxCfdTakesNoArguments, "No arguments are allowed when calling intrinsic function vmax_cfd") \
  X(306, kMsgGpuAccelerationRequired, "Please activate GPU acceleration") \
  X(307, kMsgInvalidConnectorId, "Invalid connector ID") \
  X(308, kMsgTooManyElements, "Too many elements") \
  X(309, kMsgFunctionWithGeometry, "Not possible to combine function with a geometry") \
  X(310, kMsgProjectedPointOutsideSurface, "Projected point outside surface") \
  X(311, kMsgElementIdTooLarge, "Element ID must be below 500,000,000") \
  X(312, kMsgCommandNotAvailable, "This command is not available in this version of the solver") \
  X(313, kMsgNodeIdTooLarge, "Node ID must be below 500,000,000")

// Texts used without a command context (message keyword id 0), numbers 100 to
// 113. 100 and 102 are followed by the value in an 8-column integer field.
#define KESTROM_CONTEXT_FREE_MESSAGES(X) \
  X(100, kMsgFreeBadlyShapedElement, "Error: Badly shaped element with ID = ") \
  X(101, kMsgFreeInfiniteInternalEnergy, "Error: Automatic termination of simulation due to infinite internal energy") \
  X(102, kMsgFreeBadlyShapedElementFace, "Error: Badly shaped element face connected to node with ID = ") \
  X(103, kMsgFreeCannotReadDatabase, "Error: Can not read binary database file") \
  X(104, kMsgFreeCannotFindResultDatabase, "Error: Can not find kestrom.zek") \
  X(105, kMsgFreeNoMaterialDirections, "Error: No material directions defined for orthotropic material") \
  X(106, kMsgFreeVolfsInvalidNumbers, "Error: Surface integral (volfs) yields invalid numbers") \
  X(107, kMsgFreeMaterialLibraryNeedsUnitSystem, "Error: *UNIT_SYSTEM command required when using built in material library") \
  X(108, kMsgFreeVolGeoInvalidNumbers, "Error: Surface integral (vol_geo) yields invalid numbers") \
  X(109, kMsgFreeVolGeo0InvalidNumbers, "Error: Surface integral (vol_geo0) yields invalid numbers") \
  X(110, kMsgFreeMaterialObjectsNeedUnitSystem, "Error: *UNIT_SYSTEM command required when using material objects") \
  X(111, kMsgFreeCannotOpenResultFile, "Error: Can not open ASCII result file") \
  X(112, kMsgFreeResultFileNotBuilt, "Error: ASCII result file not available in this version") \
  X(113, kMsgFreeCollapsedTimeStep, "Error: Automatic termination of simulation due to a collapsed time step") \
  X(114, kMsgFreeCannotWriteFile, "Error: Unable to write data to disk.")
// clang-format on

// Named message numbers: kMsg... (with a command context), kMsgFree...
// (without one). Message 0 prints the context line only.
inline constexpr int32_t kMsgNone = 0;
#define KESTROM_MESSAGE_CONSTANT(number, name, text) inline constexpr int32_t name = number;
KESTROM_KEYWORD_MESSAGES(KESTROM_MESSAGE_CONSTANT)
KESTROM_CONTEXT_FREE_MESSAGES(KESTROM_MESSAGE_CONSTANT)
#undef KESTROM_MESSAGE_CONSTANT

inline constexpr int32_t kKeywordMessageLast = 313;
inline constexpr int32_t kContextFreeMessageLast = 114;
inline constexpr int kMessageTextWidth = 100;

// Keyword-context text of a number as stored, with its leading blank; empty for
// 133, 183, 285, 0 and numbers outside 1..313.
std::string_view keyword_message_text_(int32_t number);
// Keyword-context text into a 100-character field (blank-padded, leading blank
// kept); a number without a text gives a blank field.
void get_message_text_(int32_t number, std::span<char> text);
// Context-free message line with its leading blank: the text of 100..110, for
// 100 and 102 followed by the value left-adjusted in an 8-column field (wider
// when the value needs more digits); empty outside 100..110.
std::string context_free_message_line_(int32_t number, int32_t value);

// ---- Keyword ids with a special meaning in the message context --------------
inline constexpr int32_t kMessageKeywordParameter = 10000;
inline constexpr int32_t kMessageKeywordSilent = 20000;          // messages print nothing
inline constexpr int32_t kMessageKeywordInvalidCommand = 30000;  // "Invalid command"
inline constexpr int32_t kMessageKeywordIncludeFile = 40000;
inline constexpr int32_t kMessageKeywordMatLibrary = 40001;
inline constexpr int32_t kMessageKeywordSolidFile = 40002;
inline constexpr int32_t kMessageKeywordInputFile = 50001;  // blank name
// Ids above this take their position from the context words (file index in
// the line-offset word, line in the field-number word).
inline constexpr int32_t kMessageKeywordLastCommand = 9999;

// Text widths of the message layer.
inline constexpr int kKeywordNameWidth = 40;
inline constexpr int kShortKeywordNameWidth = 30;
inline constexpr int kEntityTypeNameWidth = 20;
inline constexpr int kMessageFileNameWidth = 100;
inline constexpr int kMessageLineWidth = 1000;
inline constexpr int kErrorLineTextWidth = 160;
inline constexpr int kKeywordNameCount = 285;

// Keyword name of an id (without trailing blanks); empty for an id without one.
std::string_view keyword_name_(int32_t keyword_id);
// The id whose position records hold the commands of keyword_id: the base id
// of a keyword family (materials 9, components 92, geometries 54, coordinate
// systems 38, material directions 111, damage properties 78, particle kinds
// 133, merge failure kinds 83, equations of state 61, CFD gases 200), else the
// id itself.
int32_t message_position_id_(int32_t keyword_id);

// ---- Message context routines ------------------------------------------------
// The echoed input line of error2_.
struct ErrorData {
  char text[kErrorLineTextWidth];  // only the first `length` characters count
  int32_t column;                  // 1-based column of the fault, 1..160
  int32_t length;                  // characters of the line to show, 0..160
};
extern ErrorData error_data_;

// Stores each non-negative argument in its context word (keyword id, command
// index, line offset, field number); -1 keeps a word.
void error_code_(int32_t keyword_id, int32_t command_index, int32_t line_offset,
                 int32_t field_number);
// Sets the context, reports the message and, when stop_flag is 1, releases
// the GPU driver and ends the process with exit code 1.
void error0_(int32_t keyword_id, int32_t command_index, int32_t line_offset, int32_t field_number,
             int32_t message, int32_t stop_flag);
// As error0_ with a value shown behind the text. With a transformation number
// and an offset kind (1 node, 2 element, 3 part, 4 material, 5 other ID) both
// not 0, the message also shows that include transformation's ID offset.
void error1_(int32_t keyword_id, int32_t command_index, int32_t line_offset, int32_t field_number,
             int32_t message, int32_t stop_flag, int32_t value, int32_t transform_number,
             int32_t offset_kind);
// As error0_ with the faulty input line echoed and a caret under `column`;
// `length` characters of line_text are shown (line_text may be shorter; the
// rest is blank).
void error2_(int32_t keyword_id, int32_t command_index, int32_t line_offset, int32_t field_number,
             int32_t message, int32_t stop_flag, std::string_view line_text, int32_t column,
             int32_t length);
// A warning: one "#W#" record in the error file only. Never stops.
void warning0_(int32_t keyword_id, int32_t command_index, int32_t line_offset, int32_t field_number,
               int32_t message);
// The message routine. keyword_id 0 takes the context's keyword id; another
// id is used for this message only. With no keyword at all the context-free
// text of the number is reported and the run stops outside a check run.
// value: shown by the context-free messages 100 and 102; with a keyword
// context a value other than 0 is shown behind the text for this message
// only (as the value word would be). warning_flag: 0 error, 1 warning.
void error_(int32_t keyword_id, int32_t message, int32_t value, int32_t warning_flag);
// A line of explanation shown under the text of the next message (screen and
// info file; the error-file record keeps the text alone), for that message
// only.
void error_note_(std::string_view text);
// The fault handler of the file layer (units.h): a file that could not be
// written is named under message 113 and the run ends with exit code 1.
void report_write_fault_(const std::string& path, int error_code);

// Position of the current command of keyword_id (the context's command
// index): file name into a 100-character field, line and field number.
void get_file_and_line_(int32_t keyword_id, std::span<char> file_name, int32_t& line,
                        int32_t& field_number);
// The conceal flag of a command's position record (0 when there is none).
int32_t conceal_flag_(int32_t keyword_id, int32_t command_index);
// Entity type name into a 20-character field.
void get_entity_type_(int32_t type_code, std::span<char> name);
// Short keyword name (ids 1..65) into a 30-character field; ids without one
// leave the field unchanged.
void get_keyword_name_(int32_t keyword_id, std::span<char> name);
// Prints "Input file:  <name>" and "Line number: <line>" for a command, on the
// screen and in the info file.
void write_file_and_line_(int32_t keyword_id, int32_t command_index);
// With a command index in the context, appends " near line <n> in file <name>"
// behind the text (a 1000-character field); new_length is the trimmed length.
void add_line_and_file_to_error_message_(std::span<char> text, int32_t keyword_id,
                                         int32_t& new_length);

// Closes "kestrom.err"; the next message that needs it opens it again from
// its beginning.
void close_error_file_();
