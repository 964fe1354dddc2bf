#pragma once
// Sonaru, the sound library (libsonaru.so): music tracks of the WSM container, eight effect
// channels, one voice channel and sixteen static sounds. These 33 functions are all that it
// exports. They are called from one thread, never throw, and return 0 for success, the value
// asked for from a query, the new volume from a volume setter, or a failure code
// 0x80000001..0x80000018 (negative as int32_t); an export that opens an Ogg Vorbis stream
// may also pass on libvorbisfile's negative code. Every export but SN_Init and SN_Close
// returns 0x80000002 while the library is not initialised.
//
// Strings are NUL-terminated: file paths are native file-system paths (the caller converts
// CP932 names), aliases and names are CP932 bytes. A bool argument counts only its low byte.
// Volumes are 0..100; repeat counts 1..98 play that many times, 99 until stopped.
#include <stdint.h>

#if defined(__GNUC__)
#define SONARU_API __attribute__((visibility("default")))
#else
#define SONARU_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// 0; 0x80000001 already initialised; 0x80000008 the audio device cannot be opened. The
// window handle is not used.
SONARU_API int32_t SN_Init(void* window);
// Stops everything and frees the library; 0, also when not initialised.
SONARU_API int32_t SN_Close(void);

// Reads the music container's directory: 0; 0x80000003 cannot open; 0x80000004 read failed.
SONARU_API int32_t SN_LoadWSM(const char* path);
// Plays track 1..count (0 = none); the current track again does nothing. 0; 0x8000000D.
SONARU_API int32_t SN_PlayWSM(int32_t track);
// As SN_PlayWSM, rising from silence by `step` percent every 100 ms; step <= 0 does nothing.
SONARU_API int32_t SN_FadeInWSM(int32_t track, int32_t step);
// Fades the music from `from` to `to` percent by `step` every 100 ms; at 0 it stops.
// 0; 0x80000006 bad arguments; 0x80000015 music off or no track.
SONARU_API int32_t SN_FadeWSM(int32_t from, int32_t to, int32_t step);
SONARU_API int32_t SN_StopWSM(void);
// Toggles the music's pause.
SONARU_API int32_t SN_PauseWSM(void);
// The current track number (0 = none) and the number of tracks.
SONARU_API int32_t SN_GetWSMPlaying(void);
SONARU_API int32_t SN_GetWSMTrackCount(void);
// Copy a track's label (out: 64 bytes) or name (out: 128 bytes); 0 or 0x8000000D.
SONARU_API int32_t SN_GetWSMLabel(int32_t track, char* out);
SONARU_API int32_t SN_GetWSMName(int32_t track, char* out);

// Volume queries, and setters that return the volume or 0x80000010 outside 0..100. The
// music volume applies at once; the effect and voice volumes scale later plays.
SONARU_API int32_t SN_GetWSMVolume(void);
SONARU_API int32_t SN_SetWSMVolume(int32_t volume);
SONARU_API int32_t SN_GetWavVolume(void);
SONARU_API int32_t SN_SetWavVolume(int32_t volume);
SONARU_API int32_t SN_GetVoiceVolume(void);
SONARU_API int32_t SN_SetVoiceVolume(int32_t volume);

// Switches; off stops what plays. Switching music on starts the track asked for while it
// was off. The queries return 0 or 1.
SONARU_API int32_t SN_SetWSMEnabled(int32_t on);
SONARU_API int32_t SN_SetVoiceEnabled(int32_t on);
SONARU_API int32_t SN_SetWavEnabled(int32_t on);
SONARU_API int32_t SN_GetWSMEnabled(void);
SONARU_API int32_t SN_GetVoiceEnabled(void);
SONARU_API int32_t SN_GetWavEnabled(void);

// Plays the sound at `offset` of `file` (length 0: to the end of the file) on the first
// idle effect channel at effect volume x volume / 100; the alias (the file when null)
// names it for SN_FadeOutWav. 0; 0x80000011 no free channel; an open error.
SONARU_API int32_t SN_PlayWav(const char* file, const char* alias, int32_t offset, int32_t length, int32_t volume,
                              int32_t loops);
// Stops (step 0) or fades the first playing effect with that alias, letter case ignored.
// 0; 0x80000012 none.
SONARU_API int32_t SN_FadeOutWav(const char* alias, int32_t from, int32_t to, int32_t step);
SONARU_API int32_t SN_StopWavAll(void);
// Stops the voice and plays a new one once at voice volume x volume / 100; length 0 does
// nothing. 0 or an open error.
SONARU_API int32_t SN_PlayVoice(const char* file, int32_t offset, int32_t length, int32_t volume);
SONARU_API int32_t SN_StopVoice(void);
// 1 while the voice plays, else 0.
SONARU_API int32_t SN_IsVoicePlaying(void);

// Loads a plain PCM sound whole into one of 16 slots under `name` (16 characters kept,
// letter case significant). 0; 0x80000017 no free slot; 0x80000007 not plain PCM; an open
// error; 0x8000000B the buffer cannot be made.
SONARU_API int32_t SN_LoadStaticWav(const char* file, int32_t offset, int32_t length, const char* name);
// Plays a loaded static sound once at `volume`; 0x80000018 no such name.
SONARU_API int32_t SN_PlayStaticWav(const char* name, int32_t volume);
SONARU_API int32_t SN_UnloadStaticWav(const char* name);

#ifdef __cplusplus
}
#endif
