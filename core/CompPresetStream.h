#pragma once
// The record of a compression preset in the model's binary format (the
// /object answers "get_comppreset..."): Index, then the ten texts name,
// vcodec, vbitrate, vscale, vwidth, vheight, vfps, acodec, abitrate,
// achannels. aallchannels, mux_tv and mux_radio are not stored.

#include "SettingsItems.h"

class TByteReader;
class TByteWriter;

void WriteCompPreset(TByteWriter& Writer, const TCompPreset& Preset);

// Reads a record into Preset. False when the stream is empty or the record
// is broken; Preset is then unchanged. The fields not stored keep their
// values.
bool ReadCompPreset(TByteReader& Reader, TCompPreset& Preset);
