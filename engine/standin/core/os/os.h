#pragma once

// Stand-in for the engine's OS singleton: only the verbose-output switch.

class OS {
	static OS *singleton;

protected:
	bool _verbose_stdout = false;

public:
	static OS *get_singleton();

	bool is_stdout_verbose() const;
	// The engine sets this from the command line (--verbose); the stand-in
	// lets tests and tools set it directly.
	void set_stdout_verbose(bool p_verbose);

	OS();
	virtual ~OS();
};
