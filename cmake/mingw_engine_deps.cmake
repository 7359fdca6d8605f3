# mbedTLS's crypto library and GoogleTest for a MinGW build of the engine
# units and their tests. Debian packages neither for MinGW, so both are built
# here from Debian's own sources, each as a project of its own with this
# build's toolchain (static libraries only, so the programs need no DLLs):
#   GoogleTest   from the googletest package's sources (/usr/src/googletest),
#                the same release as the Linux build's libgtest-dev
#   mbedTLS      from Debian's source package, at the version of the Linux
#                build's libmbedtls-dev (scripts/fetch-mbedtls-source.sh); only
#                its crypto library is built. The source is kept in
#                build/deps-src/, so a new build tree does not fetch it again.
#
# Defines the targets qm_mbedcrypto (headers and library), GTest::gtest and
# GTest::gtest_main, and the variables QM_MBEDTLS_INCLUDE_DIR,
# QM_MBEDCRYPTO_LIBRARY (the target) and QM_MBEDCRYPTO_ARCHIVE (the library
# file, for builds outside CMake) that the engine's build reads.
include(ExternalProject)

set(QM_GOOGLETEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH "GoogleTest's sources (Debian's googletest package)")
set(QM_DEPS_SOURCE_CACHE "${CMAKE_CURRENT_LIST_DIR}/../build/deps-src" CACHE PATH "Where fetched dependency sources are kept between build trees")
get_filename_component(QM_DEPS_SOURCE_CACHE "${QM_DEPS_SOURCE_CACHE}" ABSOLUTE)

if(NOT EXISTS "${QM_GOOGLETEST_SOURCE_DIR}/googletest/include/gtest/gtest.h")
	message(FATAL_ERROR "GoogleTest's sources are not in ${QM_GOOGLETEST_SOURCE_DIR} (Debian package googletest)")
endif()

set(_qm_deps_dir "${CMAKE_BINARY_DIR}/deps")
set(_qm_deps_toolchain "-DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}")

# --- mbedTLS ------------------------------------------------------------------

set(QM_MBEDTLS_SOURCE_DIR "${QM_DEPS_SOURCE_CACHE}/mbedtls")
set(_qm_mbedtls_binary_dir "${_qm_deps_dir}/mbedtls")
set(_qm_mbedcrypto_archive "${_qm_mbedtls_binary_dir}/library/libmbedcrypto.a")
ExternalProject_Add(qm_mbedtls_build
	PREFIX "${_qm_deps_dir}/mbedtls-project"
	SOURCE_DIR "${QM_MBEDTLS_SOURCE_DIR}"
	BINARY_DIR "${_qm_mbedtls_binary_dir}"
	DOWNLOAD_COMMAND "${CMAKE_CURRENT_LIST_DIR}/../scripts/fetch-mbedtls-source.sh" "${QM_MBEDTLS_SOURCE_DIR}"
	UPDATE_COMMAND ""
	CMAKE_ARGS ${_qm_deps_toolchain}
		-DCMAKE_BUILD_TYPE=Release
		-DUSE_STATIC_MBEDTLS_LIBRARY=ON
		-DUSE_SHARED_MBEDTLS_LIBRARY=OFF
		-DENABLE_PROGRAMS=OFF
		-DENABLE_TESTING=OFF
		-DMBEDTLS_FATAL_WARNINGS=OFF
	BUILD_COMMAND "${CMAKE_COMMAND}" --build "${_qm_mbedtls_binary_dir}" --target mbedcrypto
	BUILD_BYPRODUCTS "${_qm_mbedcrypto_archive}"
	INSTALL_COMMAND "")

add_library(qm_mbedcrypto INTERFACE)
target_include_directories(qm_mbedcrypto SYSTEM INTERFACE "${QM_MBEDTLS_SOURCE_DIR}/include")
target_link_libraries(qm_mbedcrypto INTERFACE "${_qm_mbedcrypto_archive}")
add_dependencies(qm_mbedcrypto qm_mbedtls_build)

set(QM_MBEDTLS_INCLUDE_DIR "${QM_MBEDTLS_SOURCE_DIR}/include")
set(QM_MBEDCRYPTO_LIBRARY qm_mbedcrypto)
set(QM_MBEDCRYPTO_ARCHIVE "${_qm_mbedcrypto_archive}")

# --- GoogleTest -----------------------------------------------------------------

set(_qm_googletest_binary_dir "${_qm_deps_dir}/googletest")
set(_qm_gtest_archive "${_qm_googletest_binary_dir}/lib/libgtest.a")
set(_qm_gtest_main_archive "${_qm_googletest_binary_dir}/lib/libgtest_main.a")
ExternalProject_Add(qm_googletest_build
	PREFIX "${_qm_deps_dir}/googletest-project"
	SOURCE_DIR "${QM_GOOGLETEST_SOURCE_DIR}"
	BINARY_DIR "${_qm_googletest_binary_dir}"
	# Unoptimised, which halves its build time; the tests' speed does not matter.
	CMAKE_ARGS ${_qm_deps_toolchain}
		-DCMAKE_BUILD_TYPE=
		-DBUILD_GMOCK=OFF
		-DINSTALL_GTEST=OFF
	BUILD_BYPRODUCTS "${_qm_gtest_archive}" "${_qm_gtest_main_archive}"
	INSTALL_COMMAND "")

add_library(qm_gtest INTERFACE)
target_include_directories(qm_gtest SYSTEM INTERFACE "${QM_GOOGLETEST_SOURCE_DIR}/googletest/include")
target_link_libraries(qm_gtest INTERFACE "${_qm_gtest_archive}")
add_dependencies(qm_gtest qm_googletest_build)
add_library(GTest::gtest ALIAS qm_gtest)

add_library(qm_gtest_main INTERFACE)
target_link_libraries(qm_gtest_main INTERFACE "${_qm_gtest_main_archive}" qm_gtest)
add_dependencies(qm_gtest_main qm_googletest_build)
add_library(GTest::gtest_main ALIAS qm_gtest_main)
