// Parameter records of the contact, polygon, discrete-particle and CFD
// modules, and the packers that the GPU entry points fill them with.
//
// A record is passed by value. An address field holds the address of one of
// the solver core's arrays or scalars (the module reads and writes that memory
// directly, and the solver core keeps it valid for the run); a value field is
// a copy made when the record is packed. Quoted names are the model-database
// arrays the callers pass.
//
// Each packer takes the arguments of its entry point in the entry point's
// order, every one by address as the solver core passes them; a value field
// reads its argument once, at the call.
#pragma once

#include <cstdint>

// Polygon module set-up.
struct PolygonInitParam {
  int32_t contactAlgorithm;  // contact algorithm code of the global record (900 from the build)
  int32_t numNodes;          // node count
  int32_t numFaces;          // number of element faces
  int32_t numPolygons;       // number of contact polygons
  int32_t numSetupCount;     // count accumulated by the contact set-up
  int32_t numPenetration;    // penetration entries: entry n + 1 of "ip_csup_ptr_pene" minus 1
  int32_t slotsPerPolygon;   // per-polygon slot count of the contact set-up
  int32_t* conn;             // "ip_csup_conn"
  int32_t* edge;             // "ip_csup_edge"
  int32_t* gpuPart;          // "ip_csup_gpu_part"
  int32_t* face;             // "ip_csup_face"
  int32_t* face1;            // "ip_face_1"
  int32_t* partMatId;        // "ip_part_matid"
  int32_t* matType;          // "ip_mat_type"
  float* parloc;             // "ip_csup_parloc"
};

// Contact module set-up.
struct ContactInitParam {
  int32_t contactAlgorithm;  // as in PolygonInitParam
  int32_t numNodes;
  int32_t numFaces;
  int32_t numPolygons;
  int32_t numSetupCount;
  int32_t numPenetration;  // penetration entries: entry n + 1 of "ip_csup_ptr_pene" minus 1
  int32_t slotsPerPolygon;
  int32_t* conn;     // "ip_csup_conn"
  int32_t* edge;     // "ip_csup_edge"
  int32_t* gpuPart;  // "ip_csup_gpu_part"
  int32_t* face;     // "ip_csup_face"
  int32_t* face1;    // "ip_face_1"
  int32_t* ptrPene;  // "ip_csup_ptr_pene", n + 1 entries
  float* parloc;     // "ip_csup_parloc"
  double* xi;        // "ip_csup_xi"
};

// Upload after each contact set-up of the solver core.
struct PolygonSetupParam {
  int32_t* active;   // "ip_csup_active"
  int32_t* element;  // "ip_csup_element"
  float* gpuPene;    // "ip_csup_gpu_pene"
  float* gpuCrv;     // "ip_csup_gpu_crv"
  double* coord;     // "ip_node_coord"
};

// Per-step contact preparation.
struct ContactPreParam {
  float* force;           // "ip_csup_force"
  float* gpuDist;         // "ip_csup_gpu_dist"
  float* norm;            // "ip_csup_norm"
  float* slide;           // "ip_csup_slide"
  int32_t* faceExt;       // "ip_face_ext"
  double* coord;          // this step's contact coordinates: "ip_csup_xc" or "ip_csup_xc0"
  double* prevCoord;      // the other of the two buffers
  double* rdat;           // "ip_csup_rdat"
  double* setupReal;      // a double of the contact set-up, zeroed before the call
  int32_t contactUpdate;  // contact-update flag of the global record
  int32_t* setupInt;      // an integer of the contact set-up, zeroed before the call
  double maxVelocity;     // largest nodal speed of this step
  double dt;              // time step
};

// One contact search.
struct ContactParam {
  int32_t* gpuColl;       // "ip_csup_gpu_coll"
  float* gpuGauss;        // "ip_csup_gpu_gauss"
  int32_t* active;        // "ip_csup_active"
  int32_t* conn;          // "ip_csup_conn"
  int32_t* gpuNactive;    // "ip_csup_gpu_nactive"
  double* coord;          // "ip_node_coord"
  float* gpuCrv;          // "ip_csup_gpu_crv"
  float* gpuPene;         // "ip_csup_gpu_pene"
  float* norm;            // "ip_csup_norm"
  int32_t* element;       // "ip_csup_element"
  float searchWindow;     // contact search time window (narrowed from double)
  int32_t* searchCount;   // search counter of "ip_csup_idat", stored back by the caller
  int32_t* setupCount;    // the count of PolygonInitParam field 5, by address
  int32_t contactUpdate;  // contact-update flag, cleared by the caller afterwards
  double dt;              // time step
  double time;            // current time
};

// The contact points of one face type: polygons of the type are consecutive
// in the face-type-sorted polygon order, their points consecutive in the
// point order and face node start lists.
struct ContactFaceParam {
  int32_t faceType;      // face type code 1 to 6
  int32_t polygonStart;  // first position of the type in the sorted polygon order
  int32_t pointStart;    // first position of the type's points in the point lists
  int32_t numPolygons;   // polygons of the type
  int32_t numPoints;     // points of the type
};

// Discrete-particle module set-up. The four small arrays (smallReals,
// boxReals, smallInts, pairReals) are copies valid only while the module is
// constructed.
struct ParticlesInitParam {
  int32_t domainSetting;   // ninth integer of the first PARTICLE_DOMAIN command
  int32_t numParticles;    // sum of the four particle counts
  int32_t domainLevel;     // particle-domain setting of the global record (10, 30 or 100)
  int32_t numCurves;       // number of load curves
  int32_t numPolygons;     // number of contact polygons
  int32_t numFaces;        // number of element faces
  int32_t numNodes;        // node count
  int32_t numParts;        // number of parts
  float domainReal;        // particle-domain value of the global real record (narrowed)
  float* smallReals;       // entries 1-6 of "ip_pdomain_rdata"
  float* boxReals;         // entries 10-12 of "ip_pdomain_rdata"
  int32_t* smallInts;      // entries 20-25 of "ip_pdomain_idata"
  int32_t domainCountSum;  // sum of two particle-domain counts of the global record
  int32_t* ipart;          // "ip_pdomain_ipart"
  int32_t* isph;           // "ip_pdomain_isph"
  double* matParm;         // "ip_mat_parm"
  int32_t* leak;           // "ip_pdomain_leak"
  float* coord;            // "ip_pdomain_coord"
  float* xi;               // "ip_pdomain_xi"
  float* pairReals;        // entries 18-19 of "ip_pdomain_rdata"
  float* cmatSoil;         // "ip_pdomain_cmat_soil"
  float* cmatSph;          // "ip_pdomain_cmat_sph"
  float* reactant;         // "ip_pdomain_reactant"
  float* oxygen;           // "ip_pdomain_oxygen"
  float* relrate;          // "ip_pdomain_relrate"
  float* threshold;        // "ip_pdomain_threshold"
  float* pres;             // "ip_pdomain_pres" past its leading entries
  float* stress;           // "ip_pdomain_stress"
  float* hist;             // "ip_pdomain_hist"
  int32_t* curveInts;      // "ip_lc_idat"
  double* curveValues;     // "ip_lc_val"
};

// One particle step.
struct ParticlesPPCollisionParam {
  int32_t* leak;           // "ip_pdomain_leak"
  float* coord;            // "ip_pdomain_coord"
  float* velo;             // "ip_pdomain_velo"
  float* work;             // work array of the particle step
  float* mass;             // "ip_pdomain_mass"
  float* crad;             // "ip_pdomain_crad"
  float* vthermal;         // "ip_pdomain_vthermal"
  float* hist;             // "ip_pdomain_hist"
  float* stress;           // "ip_pdomain_stress"
  float* cfdSphVec;        // "ip_cfd_sph_vec"
  float* dens;             // "ip_pdomain_dens"
  float* pres;             // "ip_pdomain_pres"
  float* dens0;            // "ip_pdomain_dens0"
  float* pres0;            // "ip_pdomain_pres0"
  float* eint;             // "ip_pdomain_eint"
  float* reactant;         // "ip_pdomain_reactant"
  float* oxygen;           // "ip_pdomain_oxygen"
  int32_t* active;         // "ip_csup_active"
  int32_t* gpuNactive;     // "ip_csup_gpu_nactive"
  float* norm;             // "ip_csup_norm"
  double* nodeCoord;       // "ip_node_coord"
  double* nodeWork;        // nodal array of the particle step
  double* nodeMass;        // "ip_node_mass"
  double* stepValues[13];  // single work values of the particle step, read and written
  float* rsph;             // "ip_pdomain_rsph"
  double* stepVectors[4];  // three-component vectors of the particle step
  double* ascii;           // "ip_pdomain_ascii"
  double* moreValues[5];   // further work values of the particle step
  double* globalReals;     // array of the global real record
  double dt;               // time step
  double globalReal;       // a double of the global real record
  double time;             // current time
  int32_t stepCount;       // count of the particle step
  int32_t globalInt1;      // integers of the global record
  int32_t globalInt2;
  double stepValue;    // value of the particle step
  int32_t globalInt3;  // integer of the global record
  float setting1;      // settings of the global real record (narrowed)
  float setting2;
};

// CFD module set-up.
struct CFDInitParam {
  float* rdata;         // "ip_cfd_rdata"
  int32_t* idata;       // "ip_cfd_idata"
  int32_t* block;       // "ip_cfd_block"
  float* densg;         // "ip_cfd_densg"
  float* pres;          // "ip_cfd_pres"
  float* enrg;          // "ip_cfd_enrg"
  float* prop;          // "ip_cfd_prop"
  float* ohm;           // "ip_cfd_ohm"
  float* eoff;          // "ip_cfd_eoff"
  float* tdet;          // "ip_cfd_tdet"
  float* eta;           // "ip_cfd_eta"
  float* velo;          // "ip_cfd_velo"
  float* dbuf;          // "ip_cfd_dbuf"
  float* ebuf;          // "ip_cfd_ebuf"
  int32_t* leak;        // "ip_pdomain_leak"
  float* pdomainCoord;  // "ip_pdomain_coord"
  int32_t zero;         // always 0
  int32_t numDomains;   // number of PARTICLE_DOMAIN commands (non-zero: coupled gas)
};

// One gas step. The four energy accounts are the CFD values of the global
// real record (values 3, 4, 1 and 2 of the five-double block whose value 0
// is the gas time step).
struct CFDParam {
  int32_t* block;  // "ip_cfd_block"
  float* ohm;      // "ip_cfd_ohm"
  float* eoff;     // "ip_cfd_eoff"
  float* tdet;     // "ip_cfd_tdet"
  float* densg;    // "ip_cfd_densg"
  float* enrg;     // "ip_cfd_enrg"
  float* dbuf;     // "ip_cfd_dbuf"
  float* ebuf;     // "ip_cfd_ebuf"
  double* releasedEnergy;  // chemical energy still held: decreased by what the step released
  double* boundaryEnergy;  // energy that left through the domain faces: increased
  double* internalEnergy;  // total internal energy: set
  double* kineticEnergy;   // total kinetic energy: set
  double* nextStep;        // the next gas time step: set
  float* maxSoundSpeed;    // largest sound speed: set (the caller stores it into "ip_cfd_rdata")
  float* maxGasSpeed;      // largest gas speed: set
  float stepLength;        // length of this gas step
  float time;              // current time (narrowed)
  float unusedSetting;     // 100 x a setting of "ip_cfd_rdata"; not read
  int32_t geometryCountdown;  // gas steps to the next host geometry update (0, 1; other: none near)
};

// CFD pressure on structure faces and particles.
struct CFDPressureParam {
  float* ebuf;      // "ip_cfd_ebuf"
  float* surfPres;  // "ip_pdomain_surfpres"
  float* force;     // "ip_pdomain_force"
  float dt;         // time step (narrowed)
  float elapsed;    // elapsed sub-cycle time
};

// CFD state exchange. A write leaves the last two fields null and 0.
struct CFDDataParam {
  float* densg;     // "ip_cfd_densg"
  float* pres;      // "ip_cfd_pres"
  float* velo;      // "ip_cfd_velo"
  float* eta;       // "ip_cfd_eta"
  float* enrg;      // "ip_cfd_enrg"
  float* momentum;  // entry 33 of "ip_cfd_rdata" (a read fills it); null for a write
  int32_t wait;     // the caller's count for a read (always 1); 0 for a write
  float* ohm = nullptr;   // "ip_cfd_ohm": a write sends it when given
  float* dbuf = nullptr;  // "ip_cfd_dbuf": a read fills it when given
};

// The pressures of some cells (the cells the face loads visit): values[k]
// receives the device's pressure of zero-based cell cells[k].
struct CFDPressureAtParam {
  const int32_t* cells;
  uint32_t count;
  float* values;
};

// CFD per-cell property exchange.
struct CFDDatabaseDataParam {
  float* prop;  // "ip_cfd_prop"
};

// Per-polygon slot count of the contact set-up for a contact algorithm code:
// 20 for 901, 50 for 902, 30 for every other code.
int32_t contactSlotsPerPolygon(int32_t contactAlgorithm);

PolygonInitParam packPolygonInitParam(const int32_t* contactAlgorithm, const int32_t* numNodes,
                                      const int32_t* numFaces, const int32_t* numPolygons,
                                      const int32_t* setupCount, const int32_t* slotsPerPolygon,
                                      int32_t* conn, int32_t* edge, int32_t* gpuPart, int32_t* face,
                                      int32_t* face1, int32_t* partMatId, int32_t* matType,
                                      const int32_t* ptrPene, float* parloc);

ContactInitParam packContactInitParam(const int32_t* contactAlgorithm, const int32_t* numNodes,
                                      const int32_t* numFaces, const int32_t* numPolygons,
                                      const int32_t* setupCount, const int32_t* slotsPerPolygon,
                                      int32_t* conn, int32_t* edge, int32_t* gpuPart, int32_t* face,
                                      int32_t* face1, int32_t* ptrPene, float* parloc, double* xi);

PolygonSetupParam packPolygonSetupParam(int32_t* active, int32_t* element, float* gpuPene,
                                        float* gpuCrv, double* coord);

ContactPreParam packContactPreParam(float* force, float* gpuDist, float* norm, float* slide,
                                    int32_t* faceExt, double* coord, double* prevCoord,
                                    double* rdat, double* setupReal, const int32_t* contactUpdate,
                                    int32_t* setupInt, const double* maxVelocity, const double* dt);

ContactParam packContactParam(int32_t* gpuColl, float* gpuGauss, int32_t* active, int32_t* conn,
                              int32_t* gpuNactive, double* coord, float* gpuCrv, float* gpuPene,
                              float* norm, int32_t* element, const double* searchWindow,
                              int32_t* searchCount, int32_t* setupCount,
                              const int32_t* contactUpdate, const double* dt, const double* time);

ParticlesInitParam packParticlesInitParam(
    const int32_t* domainSetting, const int32_t* numParticles, const int32_t* domainLevel,
    const int32_t* numCurves, const int32_t* numPolygons, const int32_t* numFaces,
    const int32_t* numNodes, const int32_t* numParts, const double* domainReal, float* smallReals,
    float* boxReals, int32_t* smallInts, const int32_t* domainCountSum, int32_t* ipart,
    int32_t* isph, double* matParm, int32_t* leak, float* coord, float* xi, float* pairReals,
    float* cmatSoil, float* cmatSph, float* reactant, float* oxygen, float* relrate,
    float* threshold, float* pres, float* stress, float* hist, int32_t* curveInts,
    double* curveValues);

ParticlesPPCollisionParam packParticlesPPCollisionParam(
    int32_t* leak, float* coord, float* velo, float* work, float* mass, float* crad,
    float* vthermal, float* hist, float* stress, float* cfdSphVec, float* dens, float* pres,
    float* dens0, float* pres0, float* eint, float* reactant, float* oxygen, int32_t* active,
    int32_t* gpuNactive, float* norm, double* nodeCoord, double* nodeWork, double* nodeMass,
    double* step1, double* step2, double* step3, double* step4, double* step5, double* step6,
    double* step7, double* step8, double* step9, double* step10, double* step11, double* step12,
    double* step13, float* rsph, double* vector1, double* vector2, double* vector3, double* vector4,
    double* ascii, double* more1, double* more2, double* more3, double* more4, double* more5,
    double* globalReals, const double* dt, const double* globalReal, const double* time,
    const int32_t* stepCount, const int32_t* globalInt1, const int32_t* globalInt2,
    const double* stepValue, const int32_t* globalInt3, const double* setting1,
    const double* setting2);

CFDInitParam packCFDInitParam(float* rdata, int32_t* idata, int32_t* block, float* densg,
                              float* pres, float* enrg, float* prop, float* ohm, float* eoff,
                              float* tdet, float* eta, float* velo, float* dbuf, float* ebuf,
                              int32_t* leak, float* pdomainCoord, const int32_t* zero,
                              const int32_t* numDomains);

CFDParam packCFDParam(int32_t* block, float* ohm, float* eoff, float* tdet, float* densg,
                      float* enrg, float* dbuf, float* ebuf, double* releasedEnergy,
                      double* boundaryEnergy, double* internalEnergy, double* kineticEnergy,
                      double* nextStep, const float* stepLength, float* maxSoundSpeed,
                      float* maxGasSpeed, const double* time, const float* unusedSetting,
                      const int32_t* geometryCountdown);

CFDPressureParam packCFDPressureParam(float* ebuf, float* surfPres, float* force, const double* dt,
                                      const float* elapsed);

// gpu_cfd_get_data_ (seven arguments) and gpu_cfd_set_data_ (five).
CFDDataParam packCFDGetDataParam(float* densg, float* pres, float* velo, float* eta, float* enrg,
                                 float* momentum, const int32_t* wait);
CFDDataParam packCFDSetDataParam(float* densg, float* pres, float* velo, float* eta, float* enrg);

CFDDatabaseDataParam packCFDDatabaseDataParam(float* prop);
