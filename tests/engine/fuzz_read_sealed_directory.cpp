// libFuzzer target for read_sealed_directory.
//
// Each input is tried twice: as a whole pack file, and, so that mutations
// reach the directory parser behind the trailer check and the MD5, as
// u32 entry_count | u32 split | entry data | directory plaintext, sealed with
// the test key before it is read.

#include "core/core_globals.h"
#include "core/io/file_access_memory.h"
#include "core/io/sealed_pack.h"
#include "sealed_pack_writer.h"

#include <cstdint>
#include <cstdlib>

namespace {

const qmtest::Key kKey = qmtest::key_from_hex(QM_TEST_PACK_KEY_HEX);

void read_file(const uint8_t *data, size_t size) {
	Ref<FileAccessMemory> f;
	f.instantiate();
	f->open_custom(data, size);

	Vector<SealedPackEntry> entries;
	if (read_sealed_directory(f, entries)) {
		for (const SealedPackEntry &e : entries) {
			if (e.offset > size) {
				abort(); // an entry past the file's directory was accepted
			}
		}
	}
}

uint32_t le32(const uint8_t *p) {
	return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	CoreGlobals::print_error_enabled = false;
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	read_file(data, size);

	if (size >= 8) {
		const uint32_t entry_count = le32(data);
		const size_t split = le32(data + 4) % (size - 8 + 1);
		qmtest::Bytes file(data + 8, data + 8 + split);
		const qmtest::Bytes plaintext(data + 8 + split, data + size);
		const qmtest::Bytes block = qmtest::encrypt_stream(plaintext, kKey, qmtest::Iv{});

		qmtest::SealedHeader header;
		header.directory_offset = file.size();
		header.directory_size = block.size();
		header.entry_count = entry_count;
		file.insert(file.end(), block.begin(), block.end());
		const auto trailer = qmtest::make_trailer(header, kKey);
		file.insert(file.end(), trailer.begin(), trailer.end());
		read_file(file.data(), file.size());
	}
	return 0;
}
