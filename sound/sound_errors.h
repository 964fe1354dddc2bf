#pragma once
// The failure codes of the sound library; negative when read as a signed int.
#include <cstdint>

namespace sonaru {

constexpr int32_t kErrAlreadyInitialised = int32_t(0x80000001);
// Also a channel asked to play before a source was opened.
constexpr int32_t kErrNotInitialised = int32_t(0x80000002);
constexpr int32_t kErrCannotOpen = int32_t(0x80000003);
constexpr int32_t kErrReadFailed = int32_t(0x80000004);
// Fewer than 4 bytes at the offset, or no RIFF WAVE structure.
constexpr int32_t kErrBadStructure = int32_t(0x80000005);
constexpr int32_t kErrFadeArguments = int32_t(0x80000006);
// Neither RIFF WAVE nor Ogg Vorbis, unconvertible, or not the plain PCM that was required.
constexpr int32_t kErrBadFormat = int32_t(0x80000007);
constexpr int32_t kErrDeviceSetup = int32_t(0x80000008);
constexpr int32_t kErrNoDevice = int32_t(0x80000009);
constexpr int32_t kErrNoBuffer = int32_t(0x8000000A);
constexpr int32_t kErrBufferRefused = int32_t(0x8000000B);
constexpr int32_t kErrLockFailed = int32_t(0x8000000C);
constexpr int32_t kErrTrackRange = int32_t(0x8000000D);
constexpr int32_t kErrNotifyFailed = int32_t(0x8000000E);
constexpr int32_t kErrStaticPlaying = int32_t(0x8000000F);
constexpr int32_t kErrVolumeRange = int32_t(0x80000010);
constexpr int32_t kErrNoFreeChannel = int32_t(0x80000011);
constexpr int32_t kErrNoSuchAlias = int32_t(0x80000012);
constexpr int32_t kErrReopenFailed = int32_t(0x80000013);
constexpr int32_t kErrConvertFailed = int32_t(0x80000014);
constexpr int32_t kErrMusicOff = int32_t(0x80000015);
constexpr int32_t kErrNoFreeSlot = int32_t(0x80000017);
constexpr int32_t kErrNoSuchStatic = int32_t(0x80000018);

}  // namespace sonaru
