# qm_native_tool(<name> <source>): in a cross build, <name> is an imported
# executable target for a program of one source file that is built for the
# build machine (with its default compiler, as a separate project in the
# build tree), so that build steps can run it.
include(ExternalProject)

function(qm_native_tool name source)
	set(binary_dir "${CMAKE_CURRENT_BINARY_DIR}/native/${name}")
	set(program "${binary_dir}/${name}${CMAKE_HOST_EXECUTABLE_SUFFIX}")
	ExternalProject_Add(${name}_native
		SOURCE_DIR "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/native_tool"
		BINARY_DIR "${binary_dir}"
		PREFIX "${CMAKE_CURRENT_BINARY_DIR}/native/${name}-project"
		CMAKE_ARGS
			-DCMAKE_BUILD_TYPE=Release
			-DQM_NATIVE_TOOL_NAME=${name}
			-DQM_NATIVE_TOOL_SOURCE=${source}
			-DQM_WERROR=${QM_WERROR}
		BUILD_BYPRODUCTS "${program}"
		INSTALL_COMMAND ""
		# Rebuilt when its source changes.
		BUILD_ALWAYS ON)
	add_executable(${name} IMPORTED GLOBAL)
	set_target_properties(${name} PROPERTIES IMPORTED_LOCATION "${program}")
	add_dependencies(${name} ${name}_native)
endfunction()
