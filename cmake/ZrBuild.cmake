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

# Every target includes from the repository root: "platform/Files.h", "zrvs2/ZsFile.h",
# "player/runtime/AppRecord.h".
include_directories(${PROJECT_SOURCE_DIR})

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
