#pragma once
// Passwords in the settings file, protected for the current user: "enc:" +
// base64 of nonce and ciphertext (libsodium secret box) under a 32-byte key
// kept in $XDG_DATA_HOME/lumivo/key (else ~/.local/share/lumivo/key), made
// on first use with mode 0600 in a folder of mode 0700.

#include <optional>
#include <string>
#include <string_view>

// The stored form of Plain; an empty text stays empty. Nothing when no key
// can be had or the encryption fails (logged): the caller then keeps what was
// stored before, never the clear text.
std::optional<std::string> ProtectText(std::string_view Plain);

// The clear text of a stored value. A value without the "enc:" mark is plain
// text (files of older versions); one that cannot be decrypted reads as empty
// and is logged without the value.
std::string UnprotectText(std::string_view Stored);

// Whether Stored carries the protected form's mark.
bool IsProtectedText(std::string_view Stored);

// The key file's path (for tests and the log).
std::string ProtectionKeyFile();
