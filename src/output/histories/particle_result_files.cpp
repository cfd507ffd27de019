// Column records and title boxes of the result files of the discrete
// particle domain: "particle_domain.out", "particle_sub_domain.out" and
// "particle_contact.out", and of the SPH jets, "particle_sph_jet.out" and
// "particle_sph_jet_lsc.out". A column of a particle kind is marked "#." when the domain
// holds no particle of that kind.
#include <span>
#include <string_view>

#include "result_files.h"

namespace result_files {
namespace {

// clang-format off
// "particle_domain.out"
constexpr ColumnRecord kParticleDomainColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#! Kinetic energy - air", 6, Form::kAirParticles},
    {"#! Thermal energy - air", 6, Form::kAirParticles},
    {"#! Kinetic energy - high explosive", 6, Form::kHeParticles},
    {"#! Thermal energy - high explosive", 6, Form::kHeParticles},
    {"#! Chemical energy - high explosive", 6, Form::kHeParticles},
    {"#! Kinetic energy - soil", 6, Form::kSoilParticles},
    {"#! Elastic energy - soil", 6, Form::kSoilParticles},
    {"#! Friction energy - soil", 6, Form::kSoilParticles},
    {"#! Damping energy - soil", 6, Form::kSoilParticles},
    {"#! Kinetic energy - SPH", 6, Form::kSphParticles},
    {"#! Elastic energy - SPH", 6, Form::kSphParticles},
    {"#! Damping energy - SPH", 6, Form::kSphParticles},
    {"#! Plastic energy - SPH", 6, Form::kSphParticles},
    {"#! Energy flux across boundary of computational domain", 6, Form::kAlways},
    {"#! Contact energy", 6, Form::kAlways},
    {"#! X-momentum - air", 16, Form::kAirParticles},
    {"#! Y-momentum - air", 16, Form::kAirParticles},
    {"#! Z-momentum - air", 16, Form::kAirParticles},
    {"#! X-momentum - high explosive", 16, Form::kHeParticles},
    {"#! Y-momentum - high explosive", 16, Form::kHeParticles},
    {"#! Z-momentum - high explosive", 16, Form::kHeParticles},
    {"#! X-momentum - soil", 16, Form::kSoilParticles},
    {"#! Y-momentum - soil", 16, Form::kSoilParticles},
    {"#! Z-momentum - soil", 16, Form::kSoilParticles},
    {"#! X-momentum - SPH", 16, Form::kSphParticles},
    {"#! Y-momentum - SPH", 16, Form::kSphParticles},
    {"#! Z-momentum - SPH", 16, Form::kSphParticles},
    {"#! Number of gas-gas particle collisions", 0, Form::kAlways},
};
// The names row has 29 cells in the order of the 29 records above, so the sixth cell, Wche,
// belongs to the sixth record, the chemical energy of the high explosive. The compiler does not
// tie the two arrays together: a record added, dropped or moved needs the same change in the names
// row and in both rule lines. The box carries no Form, so with no air particles the cells Wka,
// Wta, ixa, iya and iza stay in place while their records turn to "#.".
constexpr std::string_view kParticleDomainBox[] = {
    "#",
    "#------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|---------|",
    "#    time    |     Wka    |     Wta    |    Wkhe    |    Wthe    |    Wche    |     Wks    |     Wes    |     Wfs    |     Wds    |   Wksph    |   Wesph    |   Wdsph    |   Wpsph    |   Wflux    |    Wcont   |    ixa     |     iya    |     iza    |    ixhe    |    iyhe    |    izhe    |    ixs     |    iys     |    izs     |   ixsph    |   iysph    |   izsph    |  ncoll  |",
    "#------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|---------|",
};

// "particle_sub_domain.out"
constexpr ColumnRecord kParticleSubDomainColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ Sub-domain id", 0, Form::kAlways},
    {"#! Mass", 1, Form::kAlways},
    {"#! X-velocity", 7, Form::kAlways},
    {"#! Y-velocity", 7, Form::kAlways},
    {"#! Z-velocity", 7, Form::kAlways},
    {"#! X-momentum", 16, Form::kAlways},
    {"#! Y-momentum", 16, Form::kAlways},
    {"#! Z-momentum", 16, Form::kAlways},
    {"#! Kinetic energy (soil and SPH)", 6, Form::kAlways},
    {"#! Internal energy (SPH)", 6, Form::kAlways},
    {"#! Chemical energy (HE)", 6, Form::kAlways},
    {"#! Oxygen", 1, Form::kAlways},
    {"#! Number of particles", 0, Form::kAlways},
};
// Fourteen cells for fourteen records. The id and the particle count N take 9 characters each, the
// other twelve cells 12 each, and the leading "#" is extra, so a full line is 1 + 12 * 12 + 2 * 9
// + 14 bars = 177 characters. Every record here is kAlways, so the HE and SPH energies keep "#!"
// even when the domain holds neither kind, unlike in the domain file.
constexpr std::string_view kParticleSubDomainBox[] = {
    "#",
    "#------------|---------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|---------|",
    "#    time    |   id    |    mass    |     vx     |     vy     |     vz     |     ix     |     iy     |     iz     |     Wk     |     Wi     |     Wc     |     O2     |    N    |",
    "#------------|---------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|---------|",
};

// "particle_contact.out"
constexpr ColumnRecord kParticleContactColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ Part id", 0, Form::kAlways},
    {"#! Total impulse in X-direction", 26, Form::kAlways},
    {"#! Total impulse in Y-direction", 26, Form::kAlways},
    {"#! Total impulse in Z-direction", 26, Form::kAlways},
    {"#! Impulse in X-direction from air", 26, Form::kAirParticlesSet},
    {"#! Impulse in Y-direction from air", 26, Form::kAirParticlesSet},
    {"#! Impulse in Z-direction from air", 26, Form::kAirParticlesSet},
    {"#! Impulse in X-direction from HE", 26, Form::kHeParticlesSet},
    {"#! Impulse in Y-direction from HE", 26, Form::kHeParticlesSet},
    {"#! Impulse in Z-direction from HE", 26, Form::kHeParticlesSet},
    {"#! Impulse in X-direction from soil", 26, Form::kSoilParticlesSet},
    {"#! Impulse in Y-direction from soil", 26, Form::kSoilParticlesSet},
    {"#! Impulse in Z-direction from soil", 26, Form::kSoilParticlesSet},
    {"#! Impulse in X-direction from SPH", 26, Form::kSphParticlesSet},
    {"#! Impulse in Y-direction from SPH", 26, Form::kSphParticlesSet},
    {"#! Impulse in Z-direction from SPH", 26, Form::kSphParticlesSet},
    {"#! Maximum contact penetration", 23, Form::kAlways},
    {"#! Force in X-direction from soil", 10, Form::kSoilParticlesSet},
    {"#! Force in Y-direction from soil", 10, Form::kSoilParticlesSet},
    {"#! Force in Z-direction from soil", 10, Form::kSoilParticlesSet},
    {"#! Force in X-direction from SPH", 10, Form::kSphParticlesSet},
    {"#! Force in Y-direction from SPH", 10, Form::kSphParticlesSet},
    {"#! Force in Z-direction from SPH", 10, Form::kSphParticlesSet},
};
// A two-level title: a group cell spans three component cells and the two bars between them, 3 *
// 12 + 2 = 38 characters. Seven groups of three plus time, pid and pene_max give the 24 records
// above. The names ix, iy and iz repeat in five groups, so the group row alone tells them apart
// and must keep the order total, air, HE, soil, SPH. The fourth line does two jobs: it names the
// three ungrouped columns and draws the inner rule under the group titles. The force groups exist
// for soil and SPH, not for air or HE.
constexpr std::string_view kParticleContactBox[] = {
    "#",
    "#------------|---------|--------------------------------------|--------------------------------------|--------------------------------------|--------------------------------------|--------------------------------------|------------|--------------------------------------|--------------------------------------|",
    "#            |         |           total impulse              |              air impulse             |              HE impulse              |             soil impulse             |             SPH impulse              |            |              soil force              |              SPH force               |",
    "#    time    |   pid   |------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|  pene_max  |------------|------------|------------|------------|------------|------------|",
    "#            |         |     ix     |     iy     |     iz     |     ix     |     iy     |     iz     |     ix     |     iy     |     iz     |     ix     |     iy     |     iz     |     ix     |     iy     |     iz     |            |     fx     |     fy     |     fz     |     fx     |     fy     |     fz     |",
    "#------------|---------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|",
};

// "particle_sph_jet.out"
constexpr ColumnRecord kParticleSphJetColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#! Impulse", 26, Form::kAlways},
    {"#! Tip displacement", 2, Form::kAlways},
    {"#! Tip velocity", 7, Form::kAlways},
    {"#! Accumulated jet length", 35, Form::kAlways},
    {"#! Number of fragments", 0, Form::kAlways},
};
// Six cells for six records, with the fragment count Nfrag in the narrow cell of 9 at the end, so
// a full line is 1 + 5 * 12 + 9 + 6 = 76 characters. The abbreviations dtip, vtip and ljet stand
// in the order displacement, velocity, length; swapping two records without their cells would
// compile and mislabel the data.
constexpr std::string_view kParticleSphJetBox[] = {
    "#",
    "#------------|------------|------------|------------|------------|---------|",
    "#    time    |  impulse   |    dtip    |    vtip    |    ljet    |  Nfrag  |",
    "#------------|------------|------------|------------|------------|---------|",
};

// "particle_sph_jet_lsc.out"
constexpr ColumnRecord kParticleSphJetLscColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#! Impulse", 26, Form::kAlways},
};
// The two records repeat the first two of the jet file, with the same texts and unit codes, but as
// a separate copy: a change to the impulse column there does not reach this file. A full line is 1
// + 2 * 12 + 2 = 27 characters.
constexpr std::string_view kParticleSphJetLscBox[] = {
    "#",
    "#------------|------------|",
    "#    time    |  impulse   |",
    "#------------|------------|",
};
// clang-format on

}  // namespace

// Hands out the five headers without looking at the model: the result is the same for every run,
// and the choice between "#!" and "#." is left to column_text, which gets the Facts. Being listed
// here does not make a file active; that is the predicate in ResultFile. ResultFile also has a
// stream of its own, so changing a number in this table leaves that one as it was.
std::span<const FileHeader> particle_file_headers() {
  // Static storage is required, because the returned span does not own the entries; a plain local
  // array would be gone on return. The column and box members are spans too and point at the
  // arrays above, which live as long as the program. Their lengths come from the array types, so a
  // longer table needs no edit here. Columns and boxes have different element types and cannot be
  // swapped within an entry, but pairing a file with another file's box would still compile.
  static constexpr FileHeader kHeaders[] = {
      {"particle_domain.out", 129, kParticleDomainColumns, kParticleDomainBox},
      {"particle_sub_domain.out", 130, kParticleSubDomainColumns, kParticleSubDomainBox},
      {"particle_contact.out", 131, kParticleContactColumns, kParticleContactBox},
      {"particle_sph_jet.out", 150, kParticleSphJetColumns, kParticleSphJetBox},
      {"particle_sph_jet_lsc.out", 157, kParticleSphJetLscColumns, kParticleSphJetLscBox},
  };
  // The array converts to a span of pointer and length 5, so no entry is copied and a sixth one
  // would be picked up without a count to adjust.
  return kHeaders;
}

}  // namespace result_files
