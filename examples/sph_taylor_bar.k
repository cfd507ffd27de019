*KEYWORD
$ Taylor impact of a copper rod on a mirror plane (SPH, quarter model).
$
$ A rod of length L0 = 32.4 mm and radius R0 = 3.2 mm strikes the mirror plane
$ z = 0 at 227 m/s. Copper: E = 117 GPa, nu = 0.35, rho = 8930 kg/m3,
$ Johnson-Cook A = 400 MPa, n = 1, B = E*Et/(E - Et) for Et = 100 MPa, no rate
$ or thermal softening; the linear pressure law of the bulk modulus.
$ After 80 us the rod has come to rest: the FE rod of taylor_bar.py ends
$ about 21.4 mm long with an impact face of radius about 7.1 mm.
$ Particles on a lattice of 0.4 mm, formulation 1000; the SPH domain's mirror
$ planes x = 0 and y = 0 keep the quarter. Units: m, s, kg.
$ Look at:
$ - sph_sensor_state.out: mean states of particle groups: sensor 1 the axis
$   row, sensor 2 those on the plane (the layer z < dx); in the elastic run
$   sensors 11 ... the slabs across the rod at z = L0/10, 2 L0/10, ...: their
$   velocity drops as the front passes;
$ - sph_shaped_charge_jet_data.out: the rod's extent along z ("Jet Pos Max"
$   plus dx/2 is its length);
$ - sph_part_energy.out: kinetic energy turning into internal energy (plastic
$   work), and energy.out;
$ - sph_0000.vtu ...: the particles at each result frame (positions,
$   velocities, stresses, plastic strain) for a viewer;
$ - sph.info: the formulation and the time spent in each stage.
$ Written by sph_taylor_bar.py.
*UNIT_SYSTEM
$ system, tunit
SI
*TIME
$ tend, dtscale, dtmin, dtmax, msmax, tstart, dtcurve
8.000000e-05
*OUTPUT
$ dtresult, dtascii, dtdump, fraglist, vtu
2.000000e-05, 1.000000e-06, 4.000000e-05, 0, 1.0
*MAT_JC
"copper"
$ mid, Density, e, pr, dmgid, thid, eosid
1, 8930.0, 1.170000e+11, 0.35
$ A, B, n, C, m, T0, Tm, eps0
4.000000e+08, 1.000855e+08, 1.0, 0.0, 1.0, 293.0, 0.0, 1.0
*PART
"rod"
$ pids, mid, eosid, thickness, angle, dterode, epserode, epsvol, npart, radius, life
1, 1
*GEOMETRY_CYLINDER
"rod"
$ gid, csid
1, 0
$ x1, y1, z1, x2, y2, z2, R1, R2
0.0, 0.0, 0.0, 0.0, 0.0, 3.240000e-02, 3.200000e-03, 0.0
$ R3, R4, vx, vy, vz, alpha
0.0, 0.0
*GEOMETRY_BOX
"axis row"
$ gid, csid
2, 0
$ x1, y1, z1, x2, y2, z2
0.0, 0.0, 0.0, 3.960000e-04, 3.960000e-04, 6.480000e-02
*GEOMETRY_BOX
"impact face"
$ gid, csid
3, 0
$ x1, y1, z1, x2, y2, z2
0.0, 0.0, 0.0, 1.280000e-02, 1.280000e-02, 4.000000e-04
*INITIAL_VELOCITY
$ type, id, vx, vy, vz, wx, wy, wz
6, 1, 0.0, 0.0, -227
$ x0, y0, z0, dvx/dx, dvy/dy, dvz/dz, csid, -, replace
0.0, 0.0, 0.0
*SPH_SENSOR_STATE
$ id, geoid, keep
1, 2, 1
*SPH_SENSOR_STATE
$ id, geoid, keep
2, 3, 0
*SPH_SENSOR_SHAPED_CHARGE
$ 
1
$ pid, dx, dy, dz, nbins, mode
1, 0.0, 0.0, 1.0, 1, 1
*SPH
$ etype, eid, fric, vmax, erode, k0, form
0, 0, 0.0, 0.0, 0.0, 0.0, 1000
$ pid, gid, dx, dy, dz, alpha, beta, shift
1, 1, 4.000000e-04, 4.000000e-04, 4.000000e-04, 0.5, 0.0, 0.0
*SPH_DOMAIN
$ x1, y1, z1, x2, y2, z2
0.0, 0.0, 0.0, 1.280000e-02, 1.280000e-02, 6.480000e-02
$ cx1, cy1, cz1, cx2, cy2, cz2
1, 1, 1, 0, 0, 0
*END
