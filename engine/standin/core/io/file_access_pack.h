#pragma once

// Stand-in for the engine's core/io/file_access_pack.h, in its 4.7 form: the
// pack registry and its pack sources. The header itself is the engine's and
// stays as it is; PackedSourcePCK::try_open_pack is the project's
// (core/io/file_access_pack.cpp), which opens sealed packs only. The registry,
// PackedSourcePCK::get_file and FileAccessPack keep the engine's behaviour
// (standin/core/io/file_access_pack_registry.cpp).

#include "core/io/file_access.h"
#include "core/string/ustring.h"
#include "core/templates/vector.h"

#include <map>
#include <vector>

class PackSource;

class PackedData {
	friend class FileAccessPack;
	friend class PackSource;

public:
	struct PackedFile {
		String pack;
		uint64_t offset = 0;
		uint64_t size = 0;
		uint8_t md5[16] = {};
		PackSource *src = nullptr;
		bool encrypted = false;
		bool bundle = false;
		bool delta = false;
		String salt;
	};

private:
	// Keyed by the simplified path without "res://", so "res://a/b" and "a/b"
	// name the same file.
	std::map<String, PackedFile> files;
	Vector<PackSource *> sources;

	static PackedData *singleton;
	bool disabled = false;

public:
	// Stand-in only, for tests (the units never use it): one record of each
	// add_path call with every argument as it arrived, in call order.
	struct AddPathCall {
		String path;
		PackedFile file; // the pack path, offset, size, MD5, source and flags
		bool replace_files = false;
	};

private:
	std::vector<AddPathCall> add_path_calls;

public:
	const std::vector<AddPathCall> &get_add_path_calls() const { return add_path_calls; }

	static String get_simplified_path(const String &p_path);

	void add_pack_source(PackSource *p_source);
	void add_path(const String &p_pkg_path, const String &p_path, uint64_t p_ofs, uint64_t p_size, const uint8_t *p_md5, PackSource *p_src, bool p_replace_files, bool p_encrypted = false, bool p_bundle = false, bool p_delta = false, const String &p_salt = String());
	void remove_path(const String &p_path);

	void set_disabled(bool p_disabled) { disabled = p_disabled; }
	bool is_disabled() const { return disabled; }

	static PackedData *get_singleton() { return singleton; }
	Error add_pack(const String &p_path, bool p_replace_files, uint64_t p_offset);

	void clear();
	int get_file_count() const { return int(files.size()); }

	Ref<FileAccess> try_open_path(const String &p_path);
	bool has_path(const String &p_path);

	PackedData();
	~PackedData();
};

class PackSource {
public:
	virtual bool try_open_pack(const String &p_path, bool p_replace_files, uint64_t p_offset, const Vector<uint8_t> &p_decryption_key = Vector<uint8_t>()) = 0;
	virtual Ref<FileAccess> get_file(const String &p_path, PackedData::PackedFile *p_file, const Vector<uint8_t> &p_decryption_key = Vector<uint8_t>()) = 0;
	virtual ~PackSource() {}
};

class PackedSourcePCK : public PackSource {
public:
	virtual bool try_open_pack(const String &p_path, bool p_replace_files, uint64_t p_offset, const Vector<uint8_t> &p_decryption_key = Vector<uint8_t>()) override;
	virtual Ref<FileAccess> get_file(const String &p_path, PackedData::PackedFile *p_file, const Vector<uint8_t> &p_decryption_key = Vector<uint8_t>()) override;
};

class FileAccessPack : public FileAccess {
	PackedData::PackedFile pf;

	mutable uint64_t pos = 0;
	mutable bool eof = false;
	uint64_t off = 0;

	Ref<FileAccess> f;

public:
	virtual Error open_internal(const String &p_path, int p_mode_flags) override;
	virtual bool is_open() const override;

	virtual void seek(uint64_t p_position) override;
	virtual void seek_end(int64_t p_position = 0) override;
	virtual uint64_t get_position() const override;
	virtual uint64_t get_length() const override;
	virtual bool eof_reached() const override;

	virtual uint64_t get_buffer(uint8_t *p_dst, uint64_t p_length) const override;

	virtual Error get_error() const override;
	virtual Error resize(int64_t p_length) override;
	virtual void flush() override;
	virtual bool store_buffer(const uint8_t *p_src, uint64_t p_length) override;
	virtual bool file_exists(const String &p_name) override;
	virtual void close() override;

	FileAccessPack(const String &p_path, const PackedData::PackedFile &p_file);
};
