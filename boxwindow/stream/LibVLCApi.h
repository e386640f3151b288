#pragma once
// The libvlc 3.0 entry points TLibVLC calls, bound by name from the library
// opened at run time. <vlc/vlc.h> gives the types and prototypes only; the
// program never links libvlc. Only TLibVLC (and its tests) include this.

#include <vlc/vlc.h>

// In binding order: the first missing name is the error of TLibVLC::Create.
#define LUMIVO_LIBVLC_FUNCTIONS(X)         \
  X(libvlc_new)                            \
  X(libvlc_release)                        \
  X(libvlc_errmsg)                         \
  X(libvlc_get_version)                    \
  X(libvlc_free)                           \
  X(libvlc_log_set)                        \
  X(libvlc_log_unset)                      \
  X(libvlc_media_new_path)                 \
  X(libvlc_media_new_location)             \
  X(libvlc_media_add_option)               \
  X(libvlc_media_release)                  \
  X(libvlc_media_get_stats)                \
  X(libvlc_media_tracks_get)               \
  X(libvlc_media_tracks_release)           \
  X(libvlc_media_player_new_from_media)    \
  X(libvlc_media_player_release)           \
  X(libvlc_media_player_set_xwindow)       \
  X(libvlc_media_player_get_xwindow)       \
  X(libvlc_media_player_play)              \
  X(libvlc_media_player_pause)             \
  X(libvlc_media_player_stop)              \
  X(libvlc_media_player_is_playing)        \
  X(libvlc_media_player_has_vout)          \
  X(libvlc_media_player_get_state)         \
  X(libvlc_audio_set_volume)               \
  X(libvlc_audio_set_mute)                 \
  X(libvlc_audio_set_track)                \
  X(libvlc_audio_get_track)                \
  X(libvlc_audio_get_track_description)    \
  X(libvlc_track_description_list_release) \
  X(libvlc_video_get_track_description)    \
  X(libvlc_video_set_aspect_ratio)         \
  X(libvlc_video_get_aspect_ratio)         \
  X(libvlc_video_set_crop_geometry)        \
  X(libvlc_video_get_crop_geometry)        \
  X(libvlc_video_set_deinterlace)          \
  X(libvlc_video_set_adjust_int)           \
  X(libvlc_video_set_adjust_float)         \
  X(libvlc_video_get_adjust_float)         \
  X(libvlc_video_take_snapshot)            \
  X(libvlc_video_set_key_input)            \
  X(libvlc_video_set_mouse_input)          \
  X(libvlc_video_set_callbacks)            \
  X(libvlc_video_set_format_callbacks)

struct TLibVLCApi {
#define LUMIVO_LIBVLC_POINTER(name) decltype(&::name) name = nullptr;
  LUMIVO_LIBVLC_FUNCTIONS(LUMIVO_LIBVLC_POINTER)
#undef LUMIVO_LIBVLC_POINTER
};
