#include "core/io/file_access.h"

#include "core/io/file_access_pack.h"
#ifdef WINDOWS_ENABLED
#include "drivers/windows/file_access_windows.h"
#else
#include "drivers/unix/file_access_unix.h"
#endif

template <typename T>
static T read_little_endian(const FileAccess *p_file) {
	uint8_t bytes[sizeof(T)] = {};
	p_file->get_buffer(bytes, sizeof(T));
	T value = 0;
	for (size_t i = 0; i < sizeof(T); i++) {
		const size_t idx = p_file->big_endian ? sizeof(T) - 1 - i : i;
		value |= T(bytes[idx]) << (8 * i);
	}
	return value;
}

uint8_t FileAccess::get_8() const {
	return read_little_endian<uint8_t>(this);
}

uint16_t FileAccess::get_16() const {
	return read_little_endian<uint16_t>(this);
}

uint32_t FileAccess::get_32() const {
	return read_little_endian<uint32_t>(this);
}

uint64_t FileAccess::get_64() const {
	return read_little_endian<uint64_t>(this);
}

Ref<FileAccess> FileAccess::create_for_path(const String &p_path) {
	(void)p_path;
	// The platform's own access to its files, as the engine's platform layer
	// makes it the default.
#ifdef WINDOWS_ENABLED
	return memnew(FileAccessWindows);
#else
	return memnew(FileAccessUnix);
#endif
}

Ref<FileAccess> FileAccess::open(const String &p_path, int p_mode_flags, Error *r_error) {
	// Packed data comes first for reads, unless the caller asked to skip it.
	if (!(p_mode_flags & WRITE) && !(p_mode_flags & SKIP_PACK) && PackedData::get_singleton() && !PackedData::get_singleton()->is_disabled()) {
		Ref<FileAccess> ret = PackedData::get_singleton()->try_open_path(p_path);
		if (ret.is_valid()) {
			// A packed file whose pack or stream could not be opened has already
			// reported why; the caller gets no file, as for any failed open.
			const bool opened = ret->is_open();
			if (r_error) {
				*r_error = opened ? OK : ERR_FILE_CANT_OPEN;
			}
			if (!opened) {
				ret.unref();
			}
			return ret;
		}
	}

	Ref<FileAccess> ret = create_for_path(p_path);
	Error err = ret->open_internal(p_path, p_mode_flags & ~SKIP_PACK);
	if (r_error) {
		*r_error = err;
	}
	if (err != OK) {
		ret.unref();
	}
	return ret;
}

bool FileAccess::exists(const String &p_name) {
	if (PackedData::get_singleton() && !PackedData::get_singleton()->is_disabled() && PackedData::get_singleton()->has_path(p_name)) {
		return true;
	}
	Ref<FileAccess> f = open(p_name, READ);
	return f.is_valid();
}
