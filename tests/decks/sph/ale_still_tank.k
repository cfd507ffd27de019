*KEYWORD
$ Hydrostatic tank: the water of depth H at rest in a closed tank of
$ length a = H. Gravity rises over five periods 4 H / c0 of the column's
$ vibration and then holds: the pressure stays at rho0 g d.
$
$ H = a = 0.15 m, particle spacing 0.015 m (4 particles through the slab
$ in y between mirror planes), formulation 1006 (Solid Nerivald-ALE, the
$ fluid model). Water: rho0 = 1000 kg/m3,
$ linear pressure law K = rho0 c0^2 with c0 = 10 sqrt(2 g H) = 17.16 m/s;
$ artificial viscosity alpha = 0.02.
$ Mirror planes at x = 0, x = 0.15, y = 0, y = 0.06 and the floor z = 0;
$ the top is open. Gravity g = 9.81 m/s2 along -z. Units: m, s, kg.
$ End time 0.2798 s; written by sph_dam_break.py (formulation 6) with the
$ formulation changed to 1006.
$ Look at:
$ - sph_sensor_pressure.out: sensor 1, the mean pressure of the two layers
$   around mid-depth, holds rho0 g H/2; sensor 2, the floor layer,
$   rho0 g (H - dx/2);
$ - energy.out: the kinetic energy (column 8) plus the internal energy
$   (columns 2 and 22) against the gravity work (column 12);
$ - part.out: the mass and the centre of gravity of the water;
$ - sph.info: the formulation and the time spent in each stage.
*UNIT_SYSTEM
$ system, tunit
SI
*TIME
$ tend, dtscale, dtmin, dtmax, msmax, tstart, dtcurve
2.797990e-01
*OUTPUT
$ dtresult, dtascii, dtdump, fraglist, vtu
4.663316e-02, 4.663316e-03, 1.398995e-01
*MAT_FLUID
"water"
$ mid, Density, bm, Viscosity, pco, eosid
1, 1000.0, 2.943000e+05, 0.0, -1.0, 0, 0
$ ass
0.0
*PART
"water"
$ pids, mid, eosid, thickness, angle, dterode, epserode, epsvol, npart, radius, life
1, 1
*GEOMETRY_BOX
"water column"
$ gid, csid
1, 0
$ x1, y1, z1, x2, y2, z2
0, 0, 0, 0.15, 0.06, 0.15
*GEOMETRY_BOX
"mid-depth"
$ gid, csid
2, 0
$ x1, y1, z1, x2, y2, z2
0, 0, 0.06, 0.15, 0.06, 0.09
*GEOMETRY_BOX
"floor"
$ gid, csid
3, 0
$ x1, y1, z1, x2, y2, z2
0, 0, 0, 0.15, 0.06, 0.015
*SPH_SENSOR_PRESSURE
$ id, geoid
1, 2
*SPH_SENSOR_PRESSURE
$ id, geoid
2, 3
*CURVE
$     lcid       sfa       sfo     xunit     yunit
        42       1.0       1.0
$                  x                   y
    0.0000000000e+00    0.0000000000e+00
    1.7487435420e-01    9.8100000000e+00
    1.0000000000e+03    9.8100000000e+00
*LOAD_GRAVITY
$ dir, lcid, noadded, csid, sf
3, 42
*SPH
$ etype, eid, fric, vmax, erode, k0, form
0, 0, 0.0, 0.0, 0.0, 0.0, 1006
$ pid, gid, dx, dy, dz, alpha, beta, shift
1, 1, 0.015, 0.015, 0.015, 0.02, 0.0, 0.0
*SPH_DOMAIN
$ x1, y1, z1, x2, y2, z2
0.0, 0.0, 0.0, 0.15, 0.06, 0.45
$ cx1, cy1, cz1, cx2, cy2, cz2
1, 1, 1, 1, 1, 0
*END
