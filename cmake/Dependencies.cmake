# Every outside library comes from Debian's packages (scripts/install-deps).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)
find_package(pugixml REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(glm REQUIRED)
find_package(GTest REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(Freetype REQUIRED)

# Debian's Bullet CMake config is broken; pkg-config gives usable paths.
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)

# Recast/Detour ship neither a CMake config nor a pkg-config file.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
foreach(lib Recast Detour DetourCrowd)
    find_library(RECAST_${lib}_LIBRARY ${lib} REQUIRED)
    add_library(Recast::${lib} UNKNOWN IMPORTED)
    set_target_properties(Recast::${lib} PROPERTIES
        IMPORTED_LOCATION ${RECAST_${lib}_LIBRARY}
        INTERFACE_INCLUDE_DIRECTORIES ${RECAST_INCLUDE_DIR})
endforeach()

find_path(STB_INCLUDE_DIR stb/stb_image.h REQUIRED)
add_library(stb_headers INTERFACE)
target_include_directories(stb_headers SYSTEM INTERFACE ${STB_INCLUDE_DIR})

if(SP_BUILD_APPS)
    find_package(SDL2 REQUIRED CONFIG)
    pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
endif()

if(SP_BUILD_BENCH AND NOT SP_SANITIZE)
    find_package(benchmark REQUIRED)
endif()
