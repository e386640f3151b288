#pragma once
// The fixed tables that turn the display names a compression preset stores
// (and the options dialog offers, in table order) into libvlc codec
// identifiers and container mux names and file extensions. Read-only
// constants: safe from any thread.
//
// Lookups compare the whole display name, case-sensitively; an empty or
// unlisted name gives the empty text. Only what a table holds ever reaches a
// stream-output chain, so a preset cannot smuggle text into one through its
// codec or container fields.

#include <span>
#include <string_view>

struct TCodecRow {
  std::string_view Name;  // display name, as the preset stores it
  std::string_view Id;    // libvlc codec identifier, case-sensitive
};

struct TContainerRow {
  std::string_view Name;  // display name
  std::string_view Mux;   // libvlc mux module
  std::string_view Ext;   // file extension with its "."
};

std::span<const TCodecRow> VideoCodecs();
std::span<const TCodecRow> AudioCodecs();
std::span<const TContainerRow> ContainerFormats();

std::string_view VideoCodecId(std::string_view Name);
std::string_view AudioCodecId(std::string_view Name);
std::string_view ContainerExtension(std::string_view Name);
std::string_view ContainerMux(std::string_view Name);

// The reverse lookups (identifier or mux to display name) for the options
// dialog and round trips; empty when unlisted.
std::string_view VideoCodecName(std::string_view Id);
std::string_view AudioCodecName(std::string_view Id);
std::string_view ContainerName(std::string_view Mux);
