# nlohmann/json from the system packages. A cross build takes a copy of its
# header-only tree, so that it sees those headers without the rest of the
# system include tree.
if(NOT CMAKE_CROSSCOMPILING)
	find_package(nlohmann_json 3 REQUIRED)
	return()
endif()
set(QM_NLOHMANN_JSON_HEADERS "/usr/include/nlohmann" CACHE PATH "Directory of the nlohmann/json headers")
if(NOT EXISTS "${QM_NLOHMANN_JSON_HEADERS}/json.hpp")
	message(FATAL_ERROR "nlohmann/json headers not found in ${QM_NLOHMANN_JSON_HEADERS}")
endif()
set(QM_NLOHMANN_JSON_INCLUDE "${CMAKE_BINARY_DIR}/nlohmann_json_include")
file(COPY "${QM_NLOHMANN_JSON_HEADERS}" DESTINATION "${QM_NLOHMANN_JSON_INCLUDE}")
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE "${QM_NLOHMANN_JSON_INCLUDE}")
