// Sound files: Ogg Vorbis through libvorbis, with fixed settings so the same samples give the same bytes.
#pragma once

#include <string>
#include <vector>

#include "dsp.h"
#include "output.h"

namespace gen {

// Ogg Vorbis stream settings. A fixed serial number and quality make the files the same on every run.
constexpr long kOggSerial = 0x56454c4d;  // "VELM"
constexpr float kVorbisQuality = 0.4f;
// What a decoded sound must keep: its length exactly, its level within kMaxLevelDb, and a waveform
// signal-to-error ratio of at least kMinSnrDb (a perceptual codec keeps noise as noise, not sample
// for sample, so the ratio is low for noisy sounds but falls near 0 dB for a shifted or broken one).
constexpr double kMaxLevelDb = 1.0;
constexpr double kMinSnrDb = 6;

// Encodes mono samples in [-1, 1] as Ogg Vorbis; empty on failure.
std::vector<unsigned char> encodeVorbis(const Buf& samples);
// Decodes an Ogg Vorbis file held in memory (mono); empty on failure.
Buf decodeVorbis(const std::vector<unsigned char>& data);
// Peak-normalises a sound, removes its DC, fades the ends of one-shots so nothing clicks, and writes it
// as OUTDIR/sounds/NAME.ogg. The written file is decoded again and compared with what went in, so a
// broken or badly degraded encoding fails the run.
void writeSound(Output& out, const std::string& name, Buf b, float peakDb, bool loop = false);

}  // namespace gen
