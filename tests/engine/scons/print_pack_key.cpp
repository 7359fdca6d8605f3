// Prints the pack key that the linked key tables assemble at start-up, as 64
// lowercase hex digits. Built only with the tests' own key settings.

#include "core/io/sealed_pack.h"

#include <cstdio>

int main() {
	for (const uint8_t byte : pack_encryption_key) {
		printf("%02x", byte);
	}
	printf("\n");
	return 0;
}
