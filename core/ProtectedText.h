#pragma once
// Passwords in the settings file, protected for the current user: "enc:" +
// base64 of nonce and ciphertext (libsodium secret box) under a 32-byte key
// kept in $XDG_DATA_HOME/lumivo/key (else ~/.local/share/lumivo/key), made
// on first use with mode 0600 in a folder of mode 0700.
//
// A protected value that cannot be read (damaged, or its key is gone or cut
// short) is no password at all, never the empty one: the settings hold it
// as UnreadableSecret(stored value). The instance server refuses every login
// against it, no request or login is sent with it, and the settings writer
// puts the stored value back unchanged, so the file keeps it until the user
// sets a new password.

#include <optional>
#include <string>
#include <string_view>

// The stored form of Plain; an empty text stays empty. Nothing when no key
// can be had or the encryption fails (logged): the caller then keeps what was
// stored before, never the clear text.
std::optional<std::string> ProtectText(std::string_view Plain);

// The clear text of a stored value. A value without the "enc:" mark is plain
// text (files of older versions). Nothing when a protected value cannot be
// decrypted (not logged: the caller knows which password it is).
std::optional<std::string> UnprotectText(std::string_view Stored);

// Whether Stored carries the protected form's mark.
bool IsProtectedText(std::string_view Stored);

// The settings' value for the stored value Stored that cannot be read. It
// starts with control characters that no password editor produces.
std::string UnreadableSecret(std::string_view Stored);
// Whether a password held in the settings is one that could not be read.
bool IsUnreadableSecret(std::string_view Secret);
// The stored value an unreadable password came from (what the file keeps);
// Secret itself when it is no unreadable one.
std::string_view UnreadableSecretStored(std::string_view Secret);

// The settings' value of the password stored as Stored under [Section] Key:
// its clear text, or UnreadableSecret(Stored) when it cannot be read. That
// is logged once per stored value (FUNC): "ERROR: <what> cannot be read, set
// it again in Options", <what> being "server password" for [General]
// server_pass, else "[<Section>] <Key>". Any thread.
std::string ReadStoredPassword(std::string_view Section, std::string_view Key,
                               std::string_view Stored);

// The key file's path (for tests and the log).
std::string ProtectionKeyFile();
