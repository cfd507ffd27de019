*KEYWORD
$ Dam break: the water column of height H and width a = H collapses along
$ a tank of length 4a; the surge front runs along the floor.
$
$ H = a = 0.3 m, particle spacing 0.01 m (4 particles through the slab
$ in y between mirror planes), formulation 101. Water: rho0 = 1000 kg/m3,
$ linear pressure law K = rho0 c0^2 with c0 = 10 sqrt(2 g H) = 24.26 m/s;
$ artificial viscosity alpha = 0.1.
$ Mirror planes at x = 0, x = 1.2, y = 0, y = 0.04 and the floor z = 0;
$ the top is open. Gravity g = 9.81 m/s2 along -z. Units: m, s, kg.
$ End time 0.371 s; written by sph_dam_break.py.
$ Look at:
$ - sph_shaped_charge_jet_data.out: "Jet Pos Max" is the centre of the
$   foremost particle; (max + dx/2)/a against T = t sqrt(2 g / a) is the surge
$   front of Martin and Moyce's experiment (x/a = 1.44 at T = 1.19, 2.11 at
$   1.83, 3.00 at 2.51);
$ - energy.out: the kinetic energy (column 8) plus the internal energy
$   (columns 2 and 22) against the gravity work (column 12);
$ - part.out: the mass and the centre of gravity of the water;
$ - sph.info: the formulation and the time spent in each stage.
*UNIT_SYSTEM
$ system, tunit
SI
*TIME
$ tend, dtscale, dtmin, dtmax, msmax, tstart, dtcurve
3.709645e-01
*OUTPUT
$ dtresult, dtascii, dtdump, fraglist, vtu
6.182742e-02, 6.182742e-03, 1.854823e-01
*MAT_FLUID
"water"
$ mid, Density, bm, Viscosity, pco, eosid
1, 1000.0, 5.886000e+05, 0.0, -1.0, 0, 0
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
0, 0, 0, 0.3, 0.04, 0.3
*SPH_SENSOR_SHAPED_CHARGE
$ 
1
$ pid, dx, dy, dz, nbins, mode
1, 1.0, 0.0, 0.0, 1, 1
*CURVE
$     lcid       sfa       sfo     xunit     yunit
        42       1.0       1.0
$                  x                   y
    0.0000000000e+00    9.8100000000e+00
    1.0000000000e+03    9.8100000000e+00
*LOAD_GRAVITY
$ dir, lcid, noadded, csid, sf
3, 42
*SPH
$ etype, eid, fric, vmax, erode, k0, form
0, 0, 0.0, 0.0, 0.0, 0.0, 101
$ pid, gid, dx, dy, dz, alpha, beta, shift
1, 1, 0.01, 0.01, 0.01, 0.1, 0.0, 0.0
*SPH_DOMAIN
$ x1, y1, z1, x2, y2, z2
0.0, 0.0, 0.0, 1.2, 0.04, 0.9
$ cx1, cy1, cz1, cx2, cy2, cz2
1, 1, 1, 1, 1, 0
*END
