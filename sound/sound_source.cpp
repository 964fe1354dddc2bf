// The source side of SoundChannel: opening a sound inside a file, recognising it, and the
// three readers that deliver its PCM with repeats and a music track's segments.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <type_traits>

#include "platform/le.h"
#include "sound/sound_channel.h"
#include "sound/sound_errors.h"

namespace sonaru {

struct OggVorbisFile {
  OggVorbis_File file{};
};

void OggFileDeleter::operator()(OggVorbisFile* file) const { delete file; }

// The channel's header declares the seek callback with int64_t, libogg's type unnamed there.
static_assert(std::is_same_v<ogg_int64_t, int64_t>);

namespace {

int open_read(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

// Repeats short reads until n bytes are in. A count below n therefore means the end of the file,
// and an error gives -1 whatever was read before it.
ssize_t read_full(int fd, void* dst, size_t n) {
  uint8_t* p = static_cast<uint8_t*>(dst);
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::read(fd, p + done, n - done);
    if (r < 0) return -1;
    if (r == 0) break;
    done += size_t(r);
  }
  return ssize_t(done);
}

PcmFormat format_of(const uint8_t* f) {
  PcmFormat p;
  p.tag = platform::rd_u16(f + 0);
  p.channels = platform::rd_u16(f + 2);
  p.rate = platform::rd_u32(f + 4);
  p.avg_bytes = platform::rd_u32(f + 8);
  p.block_align = platform::rd_u16(f + 12);
  p.bits = platform::rd_u16(f + 14);
  return p;
}

// Sizes and offsets are kept as int: -5 becomes 0 and 3,000,000,000 becomes 2,147,483,647.
int clamp_int(int64_t v) { return int(std::clamp<int64_t>(v, 0, INT_MAX)); }


}  // namespace

// File is -1 while closed, so a second call does nothing. Several paths close once through the Ogg
// decoder and once directly.
void SoundChannel::CloseFile() {
  if (File >= 0) ::close(File);
  File = -1;
}

// A descriptor that is already open keeps its position, so callers seek after this call.
bool SoundChannel::ReopenFile() {
  if (File < 0) File = open_read(FileName);
  return File >= 0;
}

void SoundChannel::CloseSource() {
  if (OggOpen) ov_clear(&OggFile->file);  // closes the file through OggClose
  OggOpen = false;
  // Closes the file of a wave source, which has no Ogg decoder to do it. After ov_clear it finds
  // File at -1.
  CloseFile();
  if (AcmStream) AcmStream->Close();
}

int SoundChannel::Open(const std::string& file, int offset, int length) {
  Quiesce();
  CloseSource();
  // Stays false until Probe recognises the new source, so a failed open does not leave the
  // previous sound marked as playable.
  Opened = false;
  // The whole path is kept: the file is reopened by it while the sound plays.
  FileName = file;
  File = open_read(file);
  if (File < 0) return kErrCannotOpen;
  if (length == 0) {
    struct stat st;
    if (::fstat(File, &st) == 0) length = clamp_int(st.st_size);
  }
  // These bounds serve the Ogg callbacks. A RIFF source takes its extent from its own chunks in
  // ParseRiff.
  StreamLength = length;
  SourceStart = offset;
  if (offset < 0 || ::lseek(File, offset, SEEK_SET) < 0) {
    CloseFile();
    return kErrReadFailed;
  }
  return Probe();
}

// Chooses the reader by the first four bytes and fills in the format. The file is closed again on
// every path; Rewind reopens it when playback needs it.
int SoundChannel::Probe() {
  uint8_t sig[4];
  const ssize_t got = read_full(File, sig, 4);
  if (got < 0) {
    CloseFile();
    return kErrReadFailed;
  }
  if (got < 4) {
    CloseFile();
    return kErrBadStructure;
  }
  if (std::memcmp(sig, "RIFF", 4) == 0) {
    CloseFile();
    const int err = ParseRiff();
    if (err != 0) return err;
    if (format_tag(FileFormat) == 1) {
      Kind = kKindPcm;
      BufferFormat = format_of(FileFormat);
    } else {
      Kind = kKindCompressed;
    }
    Opened = true;
    return 0;
  }
  if (std::memcmp(sig, "OggS", 4) == 0) {
    StreamStart = SourceStart;
    // The decoder reads from the current position: back to the stream's first byte.
    if (::lseek(File, StreamStart, SEEK_SET) < 0) {
      CloseFile();
      return kErrReadFailed;
    }
    StreamPos = 0;
    const int r = OpenOgg();
    // This open served to check the stream and learn its format and size. When it fails,
    // libvorbisfile leaves the source to its caller, hence the CloseFile below.
    if (r == 0) ov_clear(&OggFile->file);
    OggOpen = false;
    CloseFile();
    Kind = kKindOgg;
    Opened = r == 0;
    return r;
  }
  CloseFile();
  return kErrBadFormat;
}

// Works on a descriptor of its own, leaving File alone. For plain PCM it does not touch
// BufferFormat: Probe adopts the new format afterwards, while OpenSegment compares it with the one
// in use.
int SoundChannel::ParseRiff() {
  const int fd = open_read(FileName);
  if (fd < 0) return kErrCannotOpen;
  RiffWave wave;
  const int err = find_riff_wave(fd, SourceStart, &wave);
  if (err != 0) {
    ::close(fd);
    return err;
  }
  std::memcpy(FileFormat, wave.format, sizeof FileFormat);
  DataOffset = clamp_int(wave.data_offset);
  DataBytes = clamp_int(wave.data_bytes);
  RiffEnd = wave.riff_end;
  PcmBytes = 0;
  if (format_tag(FileFormat) == 1) {
    ::close(fd);
    PcmBytes = DataBytes;
    return 0;
  }
  // A compressed wave must convert to the buffer's format now, so that a sound that cannot
  // play fails at open time; it is decoded afresh when playback starts.
  WaveConverter probe;
  const bool ok = WaveConverter::SupportedTag(format_tag(FileFormat)) &&
                  probe.Open(fd, SourceStart, RiffEnd, BufferFormat);
  probe.Close();
  ::close(fd);
  if (!ok) return kErrBadFormat;
  if (!AcmStream) AcmStream = std::make_unique<WaveConverter>();
  // The block is cut to whole frames but holds at least one: with 4-byte frames, 4099 bytes would
  // become 4096.
  ConvertedSize = std::max<int>(BufferFormat.block_align, kReadBlockBytes / BufferFormat.block_align * BufferFormat.block_align);
  ConvertedBuffer.assign(size_t(ConvertedSize) + 1024, 0);
  LeftoverBytes = 0;
  LeftoverOffset = 0;
  return 0;
}

// File must be open, since the converter reads the wave through it.
bool SoundChannel::OpenConverter() {
  if (!AcmStream) AcmStream = std::make_unique<WaveConverter>();
  return AcmStream->Open(File, SourceStart, RiffEnd, BufferFormat);
}

// The caller has placed File at StreamStart and set StreamPos to 0. A failed open returns before
// BufferFormat or OggOpen changes; OpenSegment relies on that.
int SoundChannel::OpenOgg() {
  if (!OggFile) OggFile.reset(new OggVorbisFile);
  const ov_callbacks callbacks{&SoundChannel::OggRead, &SoundChannel::OggSeek, &SoundChannel::OggClose,
                               &SoundChannel::OggTell};
  const int r = ov_open_callbacks(this, &OggFile->file, nullptr, 0, callbacks);
  if (r < 0) return r;
  vorbis_info* vi = ov_info(&OggFile->file, -1);
  const ogg_int64_t samples = ov_pcm_total(&OggFile->file, -1);
  const int64_t channels = vi ? vi->channels : 0;
  const int64_t rate = vi ? vi->rate : 0;
  // Size of the decoded 16-bit PCM: 44100 stereo samples give 44100 * 2 * 2 = 176400 bytes. An
  // unknown total, which is negative, counts as 0.
  DataBytes = clamp_int(samples < 0 ? 0 : int64_t(std::min<ogg_int64_t>(samples, INT_MAX)) * channels * 2);
  PcmBytes = 0;
  BufferFormat.tag = 1;
  BufferFormat.channels = uint16_t(channels);
  BufferFormat.rate = uint32_t(std::clamp<int64_t>(rate, 0, UINT32_MAX));
  BufferFormat.bits = 16;
  BufferFormat.block_align = uint16_t(channels * 2);
  BufferFormat.avg_bytes = uint32_t(std::min<int64_t>(int64_t(BufferFormat.block_align) * rate, UINT32_MAX));
  OggOpen = true;
  return 0;
}

// The decoder sees only [StreamStart, StreamStart + StreamLength) of the file.
size_t SoundChannel::OggRead(void* ptr, size_t size, size_t count, void* self) {
  auto* c = static_cast<SoundChannel*>(self);
  if (c->File < 0 || size == 0) return 0;
  int64_t wanted = int64_t(std::min<size_t>(size * count, INT_MAX));
  // With a length of 1000 and 900 bytes consumed, a request for 4096 gets 100. The next one gets
  // 0, which the decoder takes as the end, even if the file goes on.
  if (c->StreamPos + wanted > c->StreamLength) wanted = int64_t(c->StreamLength) - c->StreamPos;
  if (wanted <= 0) return 0;
  const ssize_t r = read_full(c->File, ptr, size_t(wanted));
  if (r <= 0) return 0;
  c->StreamPos += int(r);
  return size_t(r) / size;
}

int SoundChannel::OggSeek(void* self, int64_t offset, int whence) {
  auto* c = static_cast<SoundChannel*>(self);
  if (c->File < 0) return -1;
  // Positions are the stream's, not the file's. With StreamStart 5000 and length 1000, SEEK_END
  // with offset 0 moves to file byte 6000 and returns 1000.
  const int64_t off = int32_t(offset);
  int64_t target;
  if (whence == SEEK_SET)
    target = int64_t(c->StreamStart) + off;
  else if (whence == SEEK_CUR)
    target = int64_t(::lseek(c->File, 0, SEEK_CUR)) + off;
  else if (whence == SEEK_END)
    target = int64_t(c->StreamStart) + c->StreamLength + off;
  else
    return -1;
  // A target before the stream is refused. One past its end is accepted, and OggRead then delivers
  // nothing there.
  if (target < c->StreamStart || ::lseek(c->File, off_t(target), SEEK_SET) < 0) return -1;
  c->StreamPos = int(target - c->StreamStart);
  return c->StreamPos;
}

int SoundChannel::OggClose(void* self) {
  // Runs inside ov_clear, so after clearing a decoder the channel has to reopen the file.
  static_cast<SoundChannel*>(self)->CloseFile();
  return 0;
}

long SoundChannel::OggTell(void* self) {
  auto* c = static_cast<SoundChannel*>(self);
  if (c->File < 0) return -1;
  const off_t pos = ::lseek(c->File, 0, SEEK_CUR);
  if (pos < 0) return -1;
  // Taken from the descriptor's real position, which also brings StreamPos back in step with it.
  c->StreamPos = int(pos - c->StreamStart);
  return c->StreamPos;
}

// Prepares a source for playback from its start, reopening the file if needed. An Ogg decoder is
// built afresh; a converter is rewound if open, else opened. BytesLeft is not set here, unlike in
// RewindPass.
int SoundChannel::Rewind() {
  PassBytes = 0;
  if (Kind == kKindOgg) {
    if (OggOpen) ov_clear(&OggFile->file);
    OggOpen = false;
    if (!ReopenFile() || ::lseek(File, StreamStart, SEEK_SET) < 0) return kErrReopenFailed;
    StreamPos = 0;
    return OpenOgg() == 0 ? 0 : kErrReopenFailed;
  }
  if (!ReopenFile()) return kErrCannotOpen;
  if (::lseek(File, DataOffset, SEEK_SET) < 0) return kErrReadFailed;
  if (Kind == kKindCompressed) {
    LeftoverBytes = 0;
    if (!(AcmStream && AcmStream->IsOpen() ? AcmStream->Rewind() : OpenConverter())) return kErrConvertFailed;
  }
  return 0;
}

int SoundChannel::ReadPcm(uint8_t* area, int count) {
  int done = 0;
  while (done < count) {
    const int n = std::min(ReadBufferSize, count - done);
    // More than this chunk remains, so the pass goes on. With a 4096-byte read buffer, 5000 bytes
    // left and 8192 wanted, this branch takes 4096. The other takes the last 904 and ends the
    // pass, and the next pass continues at area + 5000.
    if (BytesLeft > n) {
      const ssize_t r = ::read(File, ReadBuffer.data(), size_t(n));
      if (r < 0) return kErrReadFailed;
      // The file ended before DataBytes were delivered; the pass ends here instead of looping on
      // empty reads.
      if (r == 0) {
        if (!EndPass(area, done, count)) return count;
        continue;
      }
      std::memcpy(area + done, ReadBuffer.data(), size_t(r));
      BytesLeft -= int(r);
      done += int(r);
      PassBytes += r;
    } else {
      const ssize_t r = BytesLeft > 0 ? read_full(File, ReadBuffer.data(), size_t(BytesLeft)) : 0;
      if (r < 0) return kErrReadFailed;
      std::memcpy(area + done, ReadBuffer.data(), size_t(r));
      BytesLeft -= int(r);
      done += int(r);
      PassBytes += r;
      if (!EndPass(area, done, count)) return count;
    }
  }
  return count;
}

int SoundChannel::ReadConverted(uint8_t* area, int count) {
  int done = 0;
  while (done < count) {
    // Converted blocks rarely match the space asked for, so the rest waits for the next call: of
    // 4096 bytes with room for 1000, 3096 stay at offset 1000. Draining them first also means a
    // pass cannot end with converted data undelivered.
    if (LeftoverBytes > 0) {
      const int n = std::min(LeftoverBytes, count - done);
      std::memcpy(area + done, ConvertedBuffer.data() + LeftoverOffset, size_t(n));
      LeftoverOffset += n;
      LeftoverBytes -= n;
      done += n;
      continue;
    }
    const int got = AcmStream && AcmStream->IsOpen() ? AcmStream->Read(ConvertedBuffer.data(), ConvertedSize) : -1;
    if (got < 0) return kErrConvertFailed;
    if (got == 0) {
      if (!EndPass(area, done, count)) return count;
      continue;
    }
    PassBytes += got;
    LeftoverOffset = 0;
    LeftoverBytes = got;
  }
  return count;
}

int SoundChannel::ReadOgg(uint8_t* area, int count) {
  if (!OggOpen) return kErrReadFailed;
  int done = 0;
  while (done < count) {
    const int n = std::min(ReadBufferSize, count - done);
    int section = 0;
    // Asks for little-endian, 16-bit, signed samples, matching the BufferFormat set in OpenOgg.
    // One call may return less than n, so the loop goes on until the area is full.
    const long r = ov_read(&OggFile->file, reinterpret_cast<char*>(ReadBuffer.data()), n, 0, 2, 1, &section);
    if (r < 0) return kErrReadFailed;
    if (r == 0) {
      if (!EndPass(area, done, count)) return count;
      continue;
    }
    std::memcpy(area + done, ReadBuffer.data(), size_t(r));
    done += int(r);
    PassBytes += r;
  }
  return count;
}

// Repeats the current segment with the file and decoder still open, where Rewind would build the
// Ogg decoder again.
bool SoundChannel::RewindPass() {
  PassBytes = 0;
  if (Kind == kKindOgg) return OggOpen && ov_pcm_seek(&OggFile->file, 0) == 0;
  BytesLeft = DataBytes;
  if (::lseek(File, DataOffset, SEEK_SET) < 0) return false;
  if (Kind == kKindCompressed) {
    LeftoverBytes = 0;
    return AcmStream && AcmStream->Rewind();
  }
  return true;
}

// Decides what follows a finished pass: another repeat, the next segment, or silence. True means
// the source is ready and the reader goes on filling at done; false means the rest of the area is
// already silent. A count of 3 falls to 2, 1 and 0, giving three passes; counts from
// kRepeatEndless up are not reduced.
bool SoundChannel::EndPass(uint8_t* area, int done, int count) {
  if (RepeatCount < kRepeatEndless) --RepeatCount;
  // A pass that delivered nothing (empty data, data past the end of the file) would repeat
  // forever without filling anything: it is the segment's last.
  if (PassBytes == 0) RepeatCount = 0;
  if (RepeatCount > 0) {
    // If the rewind fails, the sound ends in silence without trying the track's next segment.
    if (RewindPass()) return true;
  } else {
    // An open Ogg decoder still uses File, so there the closing is left to ov_clear.
    if (Kind != kKindOgg) CloseFile();
    while (Track && SegmentIndex + 1 < Track->SegmentCount()) {
      ++SegmentIndex;
      RepeatCount = normalise_repeat(Track->SegmentRepeat(SegmentIndex));
      if (RepeatCount == 0) continue;  // a segment to be played no times
      if (OpenSegment()) return true;
      // A segment that cannot be opened ends the track; later ones are not tried.
      break;
    }
  }
  std::memset(area + done, BufferFormat.SilenceByte(), size_t(count - done));
  RepeatCount = 0;
  return false;
}

// Opens the current segment of the track at its own offset. A segment must be of the first
// one's kind and format: the buffer was made for that.
bool SoundChannel::OpenSegment() {
  PassBytes = 0;
  const int offset = Track->SegmentOffset(SegmentIndex);
  if (Kind == kKindOgg) {
    if (OggOpen) ov_clear(&OggFile->file);
    OggOpen = false;
    if (!ReopenFile() || offset < 0 || ::lseek(File, offset, SEEK_SET) < 0) return false;
    StreamStart = offset;
    StreamLength = Track->SegmentLength(SegmentIndex);
    StreamPos = 0;
    // OpenOgg overwrites BufferFormat with the new segment's. On a mismatch the old one is put
    // back, because the playing buffer and the silence written by EndPass still follow it.
    const PcmFormat before = BufferFormat;
    if (OpenOgg() != 0) return false;
    if (BufferFormat == before) return true;
    BufferFormat = before;
    return false;
  }
  SourceStart = offset;
  if (AcmStream) AcmStream->Close();
  if (ParseRiff() != 0) return false;
  // FileFormat now describes the new segment, while Kind is still that of the first.
  const bool pcm = format_tag(FileFormat) == 1;
  if (pcm != (Kind == kKindPcm)) return false;
  if (pcm) {
    PcmFormat f = format_of(FileFormat);
    f.tag = 1;
    if (!(f == BufferFormat)) return false;
  }
  if (!ReopenFile() || ::lseek(File, DataOffset, SEEK_SET) < 0) return false;
  // ReadPcm counts this down to find the end of the pass, so it must be the new segment's size.
  BytesLeft = DataBytes;
  return Kind == kKindPcm || OpenConverter();
}

}  // namespace sonaru
