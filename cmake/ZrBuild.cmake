# Common compile settings for every target of the project.
#
# Warnings are errors-in-spirit: the build must stay clean at -Wall -Wextra. Floating point is
# kept strict (no contraction into fused multiply-adds) so the physics engine and the movements
# give the same results for one binary on every run.
set(ZR_COMMON_FLAGS -Wall -Wextra -ffp-contract=off)
set(ZR_SANITIZE_FLAGS)
if(ZR_SANITIZE)
  set(ZR_SANITIZE_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
endif()
set(ZR_FUZZ_FLAGS)
if(ZR_FUZZ)
  set(ZR_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
endif()

add_compile_options(${ZR_COMMON_FLAGS} ${ZR_SANITIZE_FLAGS} ${ZR_FUZZ_FLAGS})
add_link_options(${ZR_SANITIZE_FLAGS} ${ZR_FUZZ_FLAGS})

# Includes name their layer from the repository root ("zrvs2/ZsFile.h"), but no target sees
# the whole root: each library includes through a view of the tree (a folder of links to its
# own folders only), and hands it on to those that link it. So a layer that includes from one it
# does not link, or from one above it, does not build. Tests, benchmarks, fuzzers and the demo
# writer see the root (zr_sees_everything). The player's own layers are kept apart by
# scripts/check-layers.sh.
function(zr_layer_view target)
  set(view ${CMAKE_BINARY_DIR}/views/${target})
  foreach(folder ${ARGN})
    get_filename_component(parent ${view}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${view}/${folder} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${view})
  elseif(type MATCHES "LIBRARY$" AND NOT type STREQUAL "MODULE_LIBRARY")
    target_include_directories(${target} PUBLIC ${view})
  else()
    target_include_directories(${target} PRIVATE ${view})
  endif()
endfunction()

function(zr_sees_everything target)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# A plug-in: an ELF shared object named <name>.zrx with no "lib" prefix.
function(zr_add_plugin name)
  add_library(${name} MODULE ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".zrx"
                        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# Sources of a folder, found by pattern so that files can be added without editing the list.
function(zr_glob_sources out)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${ARGN})
  set(${out} ${found} PARENT_SCOPE)
endfunction()
