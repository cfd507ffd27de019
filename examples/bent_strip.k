*KEYWORD
$ Steel strip 62.5 x 7.812 x 7.812 mm bent to rho = 0.2 m by
$ two rigid grips (16 x 2 x 4 strip elements), held, released
$ and sprung back; see examples/bent_strip.py for what to look at.
*UNIT_SYSTEM
$ system, tunit
SI
*TIME
$ tend, dtscale, dtmin, dtmax, msmax, tstart, dtcurve
2.5000e-03, 0.5
*OUTPUT
$ dtresult, dtascii, dtdump, fraglist, vtu
5.0000e-04, 2.5000e-05
*CURVE
1
0.0, 2.5000e+08
1.0, 2.5000e+08
*MAT_METAL
"steel"
$ mid, Density, e, pr, dmgid, thid, eosid
1, 7850.0, 2.1000e+11, 0.3, 0, 0, 0
$ lcid, xi, tresca, C, eps0, m, T0, Tm
1, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0
*MAT_RIGID
$ mid, Density, e, pr, -, thid
2, 7850.0, 2.1000e+11, 0.3
*PART
"strip"
$ pids, mid, eosid, thickness, angle, dterode, epserode, epsvol, npart, radius, life
1, 1
*PART
"left grip"
$ pids, mid, eosid, thickness, angle, dterode, epserode, epsvol, npart, radius, life
5, 2
*PART
"right grip"
$ pids, mid, eosid, thickness, angle, dterode, epserode, epsvol, npart, radius, life
6, 2
*PART
"layer 1 (lower face)"
$ pids, mid, eosid, thickness, angle, dterode, epserode, epsvol, npart, radius, life
11, 1
*PART
"layer 2"
$ pids, mid, eosid, thickness, angle, dterode, epserode, epsvol, npart, radius, life
12, 1
*PART
"layer 3"
$ pids, mid, eosid, thickness, angle, dterode, epserode, epsvol, npart, radius, life
13, 1
*PART
"layer 4 (upper face)"
$ pids, mid, eosid, thickness, angle, dterode, epserode, epsvol, npart, radius, life
14, 1
*SET_PART
2
11, 12, 13, 14
*COMPONENT_BOX
"strip"
$ cid, pid, nx, ny, nz, csid
1, 1, 16, 2, 1, 0
$ x0, y0, z0, x1, y1, z1, refine, coarsen
0.0, 0.0, 0.0, 0.0625, 0.0078125, 0.0078125
*COMPONENT_BOX
"left upper jaw"
$ cid, pid, nx, ny, nz, csid
2, 5, 2, 2, 1, 0
$ x0, y0, z0, x1, y1, z1, refine, coarsen
0.0, 0.0, 0.0078125, 0.0078125, 0.0078125, 0.015625
*COMPONENT_BOX
"left lower jaw"
$ cid, pid, nx, ny, nz, csid
3, 5, 2, 2, 1, 0
$ x0, y0, z0, x1, y1, z1, refine, coarsen
0.0, 0.0, -0.0078125, 0.0078125, 0.0078125, 0.0
*COMPONENT_BOX
"right upper jaw"
$ cid, pid, nx, ny, nz, csid
4, 6, 2, 2, 1, 0
$ x0, y0, z0, x1, y1, z1, refine, coarsen
0.0546875, 0.0, 0.0078125, 0.0625, 0.0078125, 0.015625
*COMPONENT_BOX
"right lower jaw"
$ cid, pid, nx, ny, nz, csid
5, 6, 2, 2, 1, 0
$ x0, y0, z0, x1, y1, z1, refine, coarsen
0.0546875, 0.0, -0.0078125, 0.0625, 0.0078125, 0.0
*TABLE
"four layers"
3, 5
0, 11, 0.25, 1, 1
0, 12, 0.25, 1, 1
0, 13, 0.25, 1, 1
0, 14, 0.25, 1, 0
*SUBDIVIDE_PART_THICKNESS
"layers"
$ cid
1
$ pid, tabid, x0, y0, z0, mode
1, 3, 0.03125, 0.00390625, 0.0, 0
*MERGE_DUPLICATED_NODES
"grips on the strip"
$ type1, id1, type2, id2, tol, early
100, 0, 100, 0, 7.8125e-06, 1
*CURVE
2
0.000000000e+00, 0.000000000e+00
5.000000000e-05, 7.213862933e-01
1.000000000e-04, 2.867782248e+00
1.500000000e-04, 6.386336473e+00
2.000000000e-04, 1.119041049e+01
2.500000000e-04, 1.716171204e+01
3.000000000e-04, 2.415320787e+01
3.500000000e-04, 3.199274416e+01
4.000000000e-04, 4.048728549e+01
4.500000000e-04, 4.942766806e+01
5.000000000e-04, 5.859375000e+01
5.500000000e-04, 6.775983194e+01
6.000000000e-04, 7.670021451e+01
6.500000000e-04, 8.519475584e+01
7.000000000e-04, 9.303429213e+01
7.500000000e-04, 1.000257880e+02
8.000000000e-04, 1.059970895e+02
8.500000000e-04, 1.108011635e+02
9.000000000e-04, 1.143197178e+02
9.500000000e-04, 1.164661137e+02
1.000000000e-03, 1.171875000e+02
1.050000000e-03, 1.164661137e+02
1.100000000e-03, 1.143197178e+02
1.150000000e-03, 1.108011635e+02
1.200000000e-03, 1.059970895e+02
1.250000000e-03, 1.000257880e+02
1.300000000e-03, 9.303429213e+01
1.350000000e-03, 8.519475584e+01
1.400000000e-03, 7.670021451e+01
1.450000000e-03, 6.775983194e+01
1.500000000e-03, 5.859375000e+01
1.550000000e-03, 4.942766806e+01
1.600000000e-03, 4.048728549e+01
1.650000000e-03, 3.199274416e+01
1.700000000e-03, 2.415320787e+01
1.750000000e-03, 1.716171204e+01
1.800000000e-03, 1.119041049e+01
1.850000000e-03, 6.386336473e+00
1.900000000e-03, 2.867782248e+00
1.950000000e-03, 7.213862933e-01
2.000000000e-03, 0.000000000e+00
2.500000000e-03, 0.0
*BC_MOTION
$ type, id, tcon, rcon, tcsid, rcsid, tbirth, tdeath
7, 2, 2, 0, 0, 0, 0.0, 0.0
*BC_MOTION
$ type, id, tcon, rcon, tcsid, rcsid, tbirth, tdeath
6, 5, 2, 6, 0, 0, 0.0, 2.500000000e-03
$ kind, dir, lcid, sf, fcid
1, 5, 2, 1.0
*BC_MOTION
$ type, id, tcon, rcon, tcsid, rcsid, tbirth, tdeath
6, 6, 2, 6, 0, 0, 0.0, 2.500000000e-03
$ kind, dir, lcid, sf, fcid
1, 5, 2, -1.0
*SET_NODE
"middle surface on y = 0"
1
217, 218, 219, 220, 221, 222, 223, 224
225, 226, 227, 228, 229, 230, 231, 232
233
*OUTPUT_NODE
$ type, id, lcid
1, 1
*OUTPUT_FORMING
$ switch
1
*SPRINGBACK
$ tol, dts, damp, w0, ek0, start
1.000e-03, 2.000e-06
*END
