# nlohmann/json from the system packages; a cross build takes a copy of its
# header-only tree.
if(NOT CMAKE_CROSSCOMPILING)
	find_package(nlohmann_json 3 REQUIRED)
	return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/header_copy.cmake)
set(QM_NLOHMANN_JSON_HEADERS "/usr/include/nlohmann" CACHE PATH "Directory of the nlohmann/json headers")
qm_copy_header_tree(QM_NLOHMANN_JSON_INCLUDE "${QM_NLOHMANN_JSON_HEADERS}" json.hpp)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE "${QM_NLOHMANN_JSON_INCLUDE}")
