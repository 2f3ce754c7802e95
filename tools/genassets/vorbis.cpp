/*
 * Turns float samples into checked Ogg Vorbis files. writeSound conditions its own copy of the
 * samples, encodes them in memory, decodes the result and measures the difference before it
 * touches the disk. The encoder and decoder share no state, so the bytes passed between them are
 * the whole link. Failures reach the caller through Output::fail, while a good sound is written
 * and gets one line of statistics.
 */
#include "vorbis.h"

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace gen {

std::vector<unsigned char> encodeVorbis(const Buf& samples) {
    std::vector<unsigned char> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, kRate, kVorbisQuality) != 0) {
        // Nothing but vi has been set up yet, so it alone needs clearing.
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, int(kOggSerial));
    // Copies at once, because a page points into the stream's own buffers, which later calls on
    // the stream may reuse.
    auto put = [&](const ogg_page& pg) {
        out.insert(out.end(), pg.header, pg.header + pg.header_len);
        out.insert(out.end(), pg.body, pg.body + pg.body_len);
    };
    ogg_packet hdr, comm, code;
    // A decoder needs these three header packets first and in this order.
    vorbis_analysis_headerout(&vd, &vc, &hdr, &comm, &code);
    ogg_stream_packetin(&os, &hdr);
    ogg_stream_packetin(&os, &comm);
    ogg_stream_packetin(&os, &code);
    ogg_page pg;
    while (ogg_stream_flush(&os, &pg)) put(pg);  // the audio starts on a page of its own
    const size_t chunk = 1024;
    for (size_t at = 0;; at += chunk) {
        // Past the last sample n becomes 0, which makes one extra pass: 2500 samples go in as
        // 1024, 1024, 452 and 0. Empty input starts with that pass.
        const size_t n = at < samples.size() ? std::min(chunk, samples.size() - at) : 0;
        if (n) {
            float** in = vorbis_analysis_buffer(&vd, int(n));
            std::copy(samples.begin() + long(at), samples.begin() + long(at + n), in[0]);
        }
        vorbis_analysis_wrote(&vd, int(n));  // 0: end of stream
        ogg_packet op;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &pg)) put(pg);
            }
        }
        // Leaving only here lets the blocks released by the end-of-stream mark be encoded first.
        if (!n) break;
    }
    while (ogg_stream_flush(&os, &pg)) put(pg);
    // Torn down in reverse, since the block refers to the dsp state and that to vi.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

Buf decodeVorbis(const std::vector<unsigned char>& data) {
    struct Reader {
        const std::vector<unsigned char>* d;
        size_t at = 0;
    } rd{&data};
    ov_callbacks cb{};
    // Returns whole items, with 0 at the end of the data. Without a seek callback the library
    // reads straight through.
    cb.read_func = [](void* ptr, size_t size, size_t n, void* src) -> size_t {
        auto* r = static_cast<Reader*>(src);
        const size_t want = size * n, left = r->d->size() - r->at, got = std::min(want, left);
        std::copy(r->d->begin() + long(r->at), r->d->begin() + long(r->at + got),
                  static_cast<unsigned char*>(ptr));
        r->at += got;
        return size ? got / size : 0;
    };
    Buf out;
    OggVorbis_File vf;
    if (ov_open_callbacks(&rd, &vf, nullptr, 0, cb) != 0) return out;
    for (;;) {
        float** pcm = nullptr;
        int section = 0;
        long n = ov_read_float(&vf, &pcm, 4096, &section);
        // Both the end (0) and an error (negative) stop here, so damaged data can give a short
        // result; writeSound compares lengths.
        if (n <= 0) break;
        out.insert(out.end(), pcm[0], pcm[0] + n);
    }
    ov_clear(&vf);
    return out;
}

void writeSound(Output& out, const std::string& name, Buf b, float peakDb, bool loop) {
    double mean = 0;
    for (float v : b) mean += v;
    mean /= double(b.size());
    for (auto& v : b) v -= float(mean);
    if (!loop) {
        // Limits of a quarter and a third keep the two fades from overlapping in a very short
        // sound.
        size_t fi = std::min(b.size() / 4, nsamp(0.002)), fo = std::min(b.size() / 3, nsamp(0.012));
        for (size_t i = 0; i < fi; ++i) b[i] *= float(i) / float(fi);
        for (size_t i = 0; i < fo; ++i) b[b.size() - 1 - i] *= float(i) / float(fo);
    }
    // Measured after the DC removal and fades, as both can move the peak. With peakDb -6 and a
    // peak of 0.25 the gain is about 2; silence gets 0, avoiding a division by zero.
    float pk = peakOf(b);
    float g = pk > 0 ? rt::pow(10.f, peakDb / 20.f) / pk : 0.f;
    for (auto& v : b) v = std::clamp(v * g, -1.f, 1.f);

    const std::string file = name + ".ogg", path = out.path("sounds", file);
    const std::vector<unsigned char> ogg = encodeVorbis(b);
    const Buf back = decodeVorbis(ogg);
    double sig = 0, got = 0, err = 0;
    for (size_t i = 0; i < std::min(b.size(), back.size()); ++i) {
        sig += double(b[i]) * b[i];
        got += double(back[i]) * back[i];
        err += double(back[i] - b[i]) * (back[i] - b[i]);
    }
    // An error energy a tenth of the signal's gives 10 dB and passes; half gives 3 dB and fails.
    const double snrDb = err > 0 ? 10 * rt::log10(sig / err) : 99;
    // If either side is silent the 99 exceeds kMaxLevelDb, so the sound is refused.
    const double levelDb = sig > 0 && got > 0 ? 10 * rt::log10(got / sig) : 99;
    if (ogg.empty() || back.size() != b.size() || snrDb < kMinSnrDb || std::fabs(levelDb) > kMaxLevelDb) {
        char why[160];
        std::snprintf(why, sizeof why, "%zu of %zu samples back, level %+.2f dB, signal to error %.1f dB",
                      back.size(), b.size(), levelDb, snrDb);
        out.fail(file + ": encoding failed (" + why + ")");
        return;
    }
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(ogg.data()), long(ogg.size()));
    // Closing flushes the buffer, so the test below also catches a late write error.
    f.close();
    if (!f) {
        out.fail("cannot write " + path);
        return;
    }
    std::printf("  %-28s %6.2f s %7zu bytes  level %+.2f dB  signal to error %4.1f dB%s\n", file.c_str(),
                double(b.size()) / kRate, ogg.size(), levelDb, snrDb, loop ? "  (loop)" : "");
}

}  // namespace gen
