#pragma once

// A second, test-only reading of sealed packs, written from the format
// description against mbedTLS like the writer: the fuzz target's oracle for
// packs of any content, damaged ones included. It predicts what the runtime
// does with a pack file, down to which of its checks refuses it.

#include "sealed_pack_writer.h"

#include <optional>

namespace qmtest {

// How an encrypted-file stream without magic opens, in the order the
// runtime's encrypted file access checks it.
enum class StreamOutcome {
	Opened,
	PastEnd, // the stored length reaches past the end of the file
	ShortBlock, // the ciphertext, padded to whole blocks, runs past the end of the file
	Md5Mismatch, // the decrypted bytes do not have the stored MD5
};

struct StreamOpen {
	StreamOutcome outcome = StreamOutcome::Opened;
	Bytes plain; // when opened
};

// The text the runtime reports for a failed outcome.
const char *stream_failure_text(StreamOutcome outcome);

// Opens the stream starting at byte `at` of `file`. Stored fields that the
// file ends inside read as zero bytes where they are missing.
StreamOpen open_stream(const Bytes &file, uint64_t at, const Key &key);

struct ReferenceDirectory {
	bool accepted = false;
	// Set when the pack was refused because its directory stream failed to open.
	std::optional<StreamOutcome> stream_failure;
	std::vector<DirectoryRecord> records; // when accepted, in directory order
};

ReferenceDirectory read_directory(const Bytes &file, const Key &key);

} // namespace qmtest
