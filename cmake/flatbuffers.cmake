# FlatBuffers from the system packages: the schema compiler runs on the build
# machine, and the header-only runtime is copied into the build tree so that a
# cross build sees those headers without the rest of the system include tree.
find_program(QM_FLATC flatc REQUIRED)
include(${CMAKE_CURRENT_LIST_DIR}/header_copy.cmake)
set(QM_FLATBUFFERS_HEADERS "/usr/include/flatbuffers" CACHE PATH "Directory of the FlatBuffers runtime headers")
qm_copy_header_tree(QM_FLATBUFFERS_INCLUDE "${QM_FLATBUFFERS_HEADERS}" flatbuffers.h)

# qm_compile_schemas(TARGET_VAR SCHEMA_DIR OUTPUT_DIR SCHEMAS...) compiles each
# schema with flatc and sets TARGET_VAR to the list of generated headers.
function(qm_compile_schemas out_var schema_dir output_dir)
	set(generated)
	foreach(schema IN LISTS ARGN)
		get_filename_component(stem "${schema}" NAME_WE)
		set(header "${output_dir}/${stem}_generated.h")
		add_custom_command(
			OUTPUT "${header}"
			COMMAND "${QM_FLATC}" --cpp --cpp-std c++17 -o "${output_dir}" -I "${schema_dir}" "${schema_dir}/${schema}"
			DEPENDS "${schema_dir}/${schema}" ${QM_SCHEMA_INCLUDES}
			COMMENT "flatc ${schema}"
			VERBATIM)
		list(APPEND generated "${header}")
	endforeach()
	set(${out_var} "${generated}" PARENT_SCOPE)
endfunction()
