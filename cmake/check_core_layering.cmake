# cmake -DEXTENSION_DIR=<extension/> -P check_core_layering.cmake
# The wire core is what the codecs and the body classes build on, so nothing
# in it may include one of their headers; the class table lives beside it.
file(GLOB_RECURSE core_files "${EXTENSION_DIR}/core/*")
set(offenders "")
foreach(path IN LISTS core_files)
	file(STRINGS "${path}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](codecs|body)/")
	foreach(line IN LISTS includes)
		file(RELATIVE_PATH name "${EXTENSION_DIR}" "${path}")
		string(APPEND offenders "\n  ${name}: ${line}")
	endforeach()
endforeach()
if(offenders)
	message(FATAL_ERROR "extension/core/ includes codec or body headers:${offenders}")
endif()
