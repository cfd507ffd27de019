# Compiler launcher, warnings, sanitizers and the compile-job cap.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CUDA_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# Cap parallel compile jobs so that a small machine never runs out of memory
# (about 2 GB per heavy translation unit).
cmake_host_system_information(RESULT _kestrom_mem_mb QUERY TOTAL_PHYSICAL_MEMORY)
cmake_host_system_information(RESULT _kestrom_cores QUERY NUMBER_OF_LOGICAL_CORES)
math(EXPR _kestrom_jobs "${_kestrom_mem_mb} / 2500")
if(_kestrom_jobs LESS 1)
  set(_kestrom_jobs 1)
endif()
if(_kestrom_jobs GREATER _kestrom_cores)
  set(_kestrom_jobs ${_kestrom_cores})
endif()
set_property(GLOBAL APPEND PROPERTY JOB_POOLS kestrom_compile=${_kestrom_jobs})
set(CMAKE_JOB_POOL_COMPILE kestrom_compile)

if(KESTROM_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

function(kestrom_warnings target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wno-unused-parameter>)
endfunction()
