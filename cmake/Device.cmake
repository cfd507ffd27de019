# Device path. The device sources (cuda_src/*.cu) join kestrom_core: compiled
# by nvcc with the CUDA runtime in the cuda build (KESTROM_DEVICE=cuda), or as
# C++ against the host device runtime (inc/device, src/gpu/device_*.cpp)
# otherwise. The host build also compiles the device sources and the device
# test kernels with nvcc for one target when nvcc is found, so that both
# builds keep compiling.

find_package(Boost 1.74 REQUIRED COMPONENTS context)
target_link_libraries(kestrom_core PUBLIC Boost::context)

file(GLOB KESTROM_DEVICE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cuda_src/*.cu)
# Test kernels (tests/<folder>/kernels/*.cu), compiled into their test
# executable on the host device (through a .cpp that includes them) and by
# nvcc to check that they compile. The kernel bodies they call live in
# headers under inc/ and src/.
file(GLOB KESTROM_DEVICE_CHECK_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/tests/*/kernels/*.cu)
file(GLOB KESTROM_DEVICE_HEADERS CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/inc/numerics.h ${CMAKE_SOURCE_DIR}/inc/device/*.h
     ${CMAKE_SOURCE_DIR}/inc/solid_kernels.h ${CMAKE_SOURCE_DIR}/inc/solid_traits.h
     ${CMAKE_SOURCE_DIR}/inc/element_classes.h ${CMAKE_SOURCE_DIR}/inc/lane_power.h
     ${CMAKE_SOURCE_DIR}/inc/gpu/*.h
     ${CMAKE_SOURCE_DIR}/tests/*/kernels/*.h ${CMAKE_SOURCE_DIR}/src/materials/*.h
     ${CMAKE_SOURCE_DIR}/src/materials/cards/*.h
     ${CMAKE_SOURCE_DIR}/src/materials/damage/*.h
     ${CMAKE_SOURCE_DIR}/src/materials/powder/*.h
     ${CMAKE_SOURCE_DIR}/src/materials/models/*.h)

# The SPH device library libvesk (libvesk/*.cu), the second deliverable: a
# shared library that takes the device runtime and the error checks
# __checkMsg and __gpuErrorCheck from the executable that loads it, so that a
# process has one device runtime. It sits next to the executable, which finds
# it through its run path "$ORIGIN".
file(GLOB KESTROM_VESK_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/libvesk/*.cu)
file(GLOB KESTROM_VESK_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/libvesk/*.h
     ${CMAKE_SOURCE_DIR}/inc/vesk.h)
list(APPEND KESTROM_DEVICE_HEADERS ${KESTROM_VESK_HEADERS})
add_library(vesk SHARED ${KESTROM_VESK_SOURCES})
target_include_directories(vesk PRIVATE ${CMAKE_SOURCE_DIR}/inc ${CMAKE_SOURCE_DIR}/libvesk
                           ${CMAKE_SOURCE_DIR}/src)
set_target_properties(vesk PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# The SPH solver in kestrom_core calls the library's launchers, so whatever
# links kestrom_core links libvesk too, and links in the routines that the
# library takes from the executable: the error checks and, on the host
# device, one routine of each runtime unit the library binds to (launches,
# constant copies, fills).
target_link_libraries(kestrom_core PUBLIC vesk)
set(KESTROM_VESK_IMPORTS __gpuErrorCheck __checkMsg)
if(NOT KESTROM_DEVICE STREQUAL "cuda")
  list(APPEND KESTROM_VESK_IMPORTS blockDim _Z10cudaMemsetPvim
       _ZN7hostdev6detail14copy_to_symbolEPKvmS2_mm14cudaMemcpyKindP14hostdev_streamb)
endif()
foreach(symbol ${KESTROM_VESK_IMPORTS})
  target_link_options(kestrom_core INTERFACE "LINKER:--undefined=${symbol}")
endforeach()

if(KESTROM_DEVICE STREQUAL "cuda")
  enable_language(CUDA)
  find_package(CUDAToolkit REQUIRED)
  # CMake 3.25 does not know nvcc's C++20 flag yet.
  set(CMAKE_CUDA20_STANDARD_COMPILE_OPTION "-std=c++20")
  set(CMAKE_CUDA20_EXTENSION_COMPILE_OPTION "-std=c++20")
  set(CMAKE_CUDA_STANDARD 20)
  set(CMAKE_CUDA_STANDARD_REQUIRED ON)
  target_compile_definitions(kestrom_core PUBLIC KESTROM_DEVICE_CUDA=1)
  target_link_libraries(kestrom_core PUBLIC CUDA::cudart)
  # double4 and its kin are deprecated in CUDA 13 in favour of aligned variants.
  target_compile_options(kestrom_core PRIVATE
    $<$<COMPILE_LANGUAGE:CUDA>:-Xcompiler=-Wno-deprecated-declarations>
    $<$<COMPILE_LANGUAGE:CUDA>:-diag-suppress=1444>)
  if(KESTROM_DEVICE_SOURCES)
    set_source_files_properties(${KESTROM_DEVICE_SOURCES} PROPERTIES LANGUAGE CUDA)
    target_sources(kestrom_core PRIVATE ${KESTROM_DEVICE_SOURCES})
  endif()
  set_source_files_properties(${KESTROM_VESK_SOURCES} PROPERTIES LANGUAGE CUDA)
  target_compile_definitions(vesk PRIVATE KESTROM_DEVICE_CUDA=1)
  target_link_libraries(vesk PRIVATE CUDA::cudart)
  target_compile_options(vesk PRIVATE -Xcompiler=-Wno-deprecated-declarations
                         -diag-suppress=1444)
  add_library(kestrom_device_kernels_check OBJECT ${KESTROM_DEVICE_CHECK_SOURCES})
  target_include_directories(kestrom_device_kernels_check PRIVATE
    ${CMAKE_SOURCE_DIR}/inc ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(kestrom_device_kernels_check PRIVATE KESTROM_DEVICE_CUDA=1)
  target_compile_options(kestrom_device_kernels_check PRIVATE
    -Xcompiler=-Wno-deprecated-declarations -diag-suppress=1444)
  return()
endif()

if(KESTROM_DEVICE_SOURCES)
  set_source_files_properties(${KESTROM_DEVICE_SOURCES} PROPERTIES LANGUAGE CXX)
  target_sources(kestrom_core PRIVATE ${KESTROM_DEVICE_SOURCES})
endif()

# The host build compiles libvesk as C++ against the host device: the
# runtime's symbols stay undefined in the library and resolve at load time.
set_source_files_properties(${KESTROM_VESK_SOURCES} PROPERTIES LANGUAGE CXX)
# The solid ALE material update takes its square roots inline: no errno path
# behind each one (the roots of negative values give NaN either way).
set_source_files_properties(${CMAKE_SOURCE_DIR}/libvesk/kernel_sph_formulation1006.cu PROPERTIES
  COMPILE_OPTIONS "-fno-math-errno")
target_link_libraries(vesk PRIVATE OpenMP::OpenMP_CXX)
kestrom_warnings(vesk)

option(KESTROM_NVCC_CHECK
       "Compile the device sources and test kernels with nvcc (sm_80) when found" ON)
find_program(KESTROM_NVCC nvcc HINTS /usr/local/cuda/bin)
set(_kestrom_nvcc_sources ${KESTROM_DEVICE_SOURCES} ${KESTROM_DEVICE_CHECK_SOURCES}
    ${KESTROM_VESK_SOURCES})
if(KESTROM_NVCC_CHECK AND KESTROM_NVCC AND _kestrom_nvcc_sources)
  set(_kestrom_nvcc_objects)
  set(_kestrom_nvcc_launcher)
  if(CCACHE_PROGRAM)
    set(_kestrom_nvcc_launcher ${CCACHE_PROGRAM})
  endif()
  foreach(cu ${_kestrom_nvcc_sources})
    # Objects named by the source's folder and name (cuda_src/x.cu gives
    # cuda_src_x.o), so that equal names in two folders do not collide.
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${cu})
    string(REGEX REPLACE "\\.cu$" "" rel ${rel})
    string(REPLACE "/" "_" name ${rel})
    set(obj ${CMAKE_BINARY_DIR}/nvcc_check/${name}.o)
    add_custom_command(
      OUTPUT ${obj}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/nvcc_check
      COMMAND ${_kestrom_nvcc_launcher} ${KESTROM_NVCC} -std=c++20 -arch=sm_80
              -DKESTROM_DEVICE_CUDA=1 -I${CMAKE_SOURCE_DIR}/inc -I${CMAKE_SOURCE_DIR}/src
              -I${CMAKE_SOURCE_DIR}/tests -I${CMAKE_SOURCE_DIR}/libvesk
              -Xcompiler=-Wno-deprecated-declarations -diag-suppress=1444 -c ${cu} -o ${obj}
      DEPENDS ${cu} ${KESTROM_DEVICE_HEADERS}
      COMMENT "nvcc sm_80: ${name}.cu"
      VERBATIM)
    list(APPEND _kestrom_nvcc_objects ${obj})
  endforeach()
  add_custom_target(device_nvcc_check ALL DEPENDS ${_kestrom_nvcc_objects})
  message(STATUS "Device sources are also compiled with ${KESTROM_NVCC} (sm_80)")
endif()
