#include "core/io/file_access_pack.h"

#include "core/io/sealed_pack.h"

bool PackedSourcePCK::try_open_pack(const String &p_path, bool p_replace_files, uint64_t p_offset, const Vector<uint8_t> &p_decryption_key) {
	// Sealed packs carry their own key material; the caller's key is not used.
	(void)p_decryption_key;

	// A sealed pack is found through its trailer at the end of the file, so
	// there is nothing to look for at an offset. Refused silently.
	if (p_offset != 0) {
		return false;
	}

	Ref<FileAccess> f = FileAccess::open(p_path, FileAccess::READ);
	if (f.is_null()) {
		return false;
	}

	// Nothing is registered unless the whole directory was read.
	Vector<SealedPackEntry> entries;
	if (!read_sealed_directory(f, entries)) {
		return false;
	}

	for (const SealedPackEntry &entry : entries) {
		PackedData::get_singleton()->add_path(p_path, entry.path, entry.offset, entry.size, entry.md5, this, p_replace_files, entry.encrypted, false, false, String());
	}

	return true;
}
