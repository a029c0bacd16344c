#include "output/jpeg_image.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>
#include <jerror.h>

#include "errors/errors.h"
#include "output/file_writer.h"

#if !defined(JCS_EXTENSIONS)
#error "libjpeg with the extended (blue-first) input colour spaces is needed"
#endif

namespace pixalune {

namespace {

// ---- error manager: every error jumps back to the caller, nothing is printed ----

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf landing;
};

[[noreturn]] void errorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->landing, 1);
}

void outputMessage(j_common_ptr) {}
void emitMessage(j_common_ptr, int) {}

// ---- destination: the kept stream buffer, grown when full ----

struct MemoryDestination {
    jpeg_destination_mgr pub;
    std::uint8_t* buffer;  // from malloc
    std::size_t capacity;
};

constexpr std::size_t kInitialCapacity = 64 * 1024;

void initDestination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = dest->capacity;
}

// Called when the buffer is full. It grows by steps of 512 KiB, or a sixteenth of its
// size once that is more, so the unused tail stays small without copying too often
// (realloc moves a large buffer's pages instead of copying them).
boolean emptyOutputBuffer(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    const std::size_t used = dest->capacity;
    const std::size_t step = std::max<std::size_t>(std::size_t{512} << 10, dest->capacity / 16);
    auto* grown = static_cast<std::uint8_t*>(std::realloc(dest->buffer, dest->capacity + step));
    if (!grown) {
        cinfo->err->msg_code = JERR_OUT_OF_MEMORY;
        cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
    }
    dest->buffer = grown;
    dest->capacity += step;
    dest->pub.next_output_byte = dest->buffer + used;
    dest->pub.free_in_buffer = dest->capacity - used;
    return TRUE;
}

// The stream is complete; the buffer keeps its size for the next one.
void termDestination(j_compress_ptr) {}

// ---- input rows: the bitmap's rows go in unchanged where libjpeg reads them ----

J_COLOR_SPACE inputSpace(PixelFormat format)
{
    if (format == PixelFormat::Bgrx32) return JCS_EXT_BGRX;
    return JCS_EXT_BGR;
}

int inputComponents(PixelFormat format)
{
    return format == PixelFormat::Bgrx32 ? 4 : 3;
}

bool feedsDirectly(PixelFormat format)
{
    return format == PixelFormat::Bgrx32 || format == PixelFormat::Bgr24;
}

// Other depths are converted one row at a time into blue, green, red.
void convertRow(const Bitmap& bitmap, int y, std::uint8_t* out)
{
    for (int x = 0; x < bitmap.width(); ++x, out += 3) {
        const Rgb c = bitmap.pixel(x, y);
        out[0] = c.b;
        out[1] = c.g;
        out[2] = c.r;
    }
}

// Everything the library touches lives here, outside the frame that calls setjmp,
// so nothing it changes is lost by the jump back.
struct CompressJob {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    MemoryDestination dest;
    std::uint8_t* rowBuffer;
    std::size_t size;
};

constexpr int kRowsPerCall = 16;

[[noreturn]] void failOutOfMemory(CompressJob& job)
{
    job.cinfo.err->msg_code = JERR_OUT_OF_MEMORY;
    job.cinfo.err->error_exit(reinterpret_cast<j_common_ptr>(&job.cinfo));
    std::abort();  // error_exit never returns
}

void writeScanlines(CompressJob& job, const Bitmap& bitmap)
{
    JSAMPROW rows[kRowsPerCall];
    jpeg_compress_struct& cinfo = job.cinfo;
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        int count = 0;
        if (job.rowBuffer) {
            convertRow(bitmap, y, job.rowBuffer);
            rows[count++] = job.rowBuffer;
        } else {
            for (; count < kRowsPerCall && y + count < bitmap.height(); ++count)
                rows[count] = const_cast<JSAMPROW>(bitmap.row(y + count));
        }
        jpeg_write_scanlines(&cinfo, rows, static_cast<JDIMENSION>(count));
    }
}

// The libjpeg work, C style: no object with a destructor lives between setjmp and
// a possible longjmp, and the row buffer is freed on every path. It writes into the
// malloc'd `buffer` of `capacity` bytes, which it may grow: on every path the
// buffer, perhaps moved, is in job.dest.buffer (job.dest.capacity bytes) and belongs
// to the caller. Returns 0, or the library's message code; on success its first
// job.size bytes are the compressed stream (none for an empty bitmap).
int compressBitmap(CompressJob& job, const Bitmap& bitmap, int quality, std::uint8_t* buffer, std::size_t capacity)
{
    std::memset(&job, 0, sizeof job);
    job.dest.buffer = buffer;
    job.dest.capacity = capacity;
    job.cinfo.err = jpeg_std_error(&job.err.pub);
    job.err.pub.error_exit = errorExit;
    job.err.pub.output_message = outputMessage;
    job.err.pub.emit_message = emitMessage;
    if (setjmp(job.err.landing)) {
        const int code = job.err.pub.msg_code;
        jpeg_destroy_compress(&job.cinfo);
        std::free(job.rowBuffer);
        job.rowBuffer = nullptr;
        return code != 0 ? code : -1;
    }

    jpeg_create_compress(&job.cinfo);
    job.dest.pub.init_destination = initDestination;
    job.dest.pub.empty_output_buffer = emptyOutputBuffer;
    job.dest.pub.term_destination = termDestination;
    job.cinfo.dest = &job.dest.pub;

    if (!bitmap.empty()) {
        const PixelFormat format = bitmap.format();
        job.cinfo.image_width = static_cast<JDIMENSION>(bitmap.width());
        job.cinfo.image_height = static_cast<JDIMENSION>(bitmap.height());
        job.cinfo.input_components = inputComponents(format);
        job.cinfo.in_color_space = inputSpace(format);
        jpeg_set_defaults(&job.cinfo);
        jpeg_set_quality(&job.cinfo, quality, TRUE);
        if (!feedsDirectly(format)) {
            job.rowBuffer = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(bitmap.width()) * 3));
            if (!job.rowBuffer) failOutOfMemory(job);
        }
        jpeg_start_compress(&job.cinfo, TRUE);
        writeScanlines(job, bitmap);
        jpeg_finish_compress(&job.cinfo);
        job.size = job.dest.capacity - job.dest.pub.free_in_buffer;
    }

    jpeg_destroy_compress(&job.cinfo);
    std::free(job.rowBuffer);
    job.rowBuffer = nullptr;
    return 0;
}

}  // namespace

KeptBuffer& keptJpegStream()
{
    static KeptBuffer* const kept = new KeptBuffer;  // never destroyed, like the encoders that give back to it
    return *kept;
}

JpegImage::~JpegImage()
{
    keptJpegStream().giveBack({stream_.release(), streamCapacity_});
}

void JpegImage::dropStream()
{
    streamSize_ = 0;
    compressed_ = false;
}

void JpegImage::setQuality(int quality)
{
    if (quality != quality_) dropStream();
    quality_ = quality;
}

void JpegImage::assign(const Bitmap& bitmap)
{
    bitmap_ = bitmap;
    dropStream();
}

void JpegImage::compress()
{
    dropStream();
    if (!stream_) {
        const KeptBuffer::Block kept = keptJpegStream().take();
        stream_.reset(kept.data);
        streamCapacity_ = kept.size;
    }
    if (streamCapacity_ < kInitialCapacity) {
        auto* grown = static_cast<std::uint8_t*>(std::realloc(stream_.get(), kInitialCapacity));
        if (!grown) throw EJPEG(JERR_OUT_OF_MEMORY);
        (void)stream_.release();
        stream_.reset(grown);
        streamCapacity_ = kInitialCapacity;
    }
    auto job = std::make_unique<CompressJob>();
    const int code = compressBitmap(*job, bitmap_, quality_, stream_.release(), streamCapacity_);
    // The buffer comes back on every path, perhaps grown and moved.
    stream_.reset(job->dest.buffer);
    streamCapacity_ = job->dest.capacity;
    if (code != 0) throw EJPEG(code);
    streamSize_ = job->size;
    compressed_ = true;
}

void JpegImage::saveToStream(ByteSink& sink)
{
    if (!compressed_) compress();
    if (streamSize_ > 0) sink.write(stream_.get(), streamSize_);
}

void JpegImage::saveToFile(const std::string& path)
{
    writeFileReplacing(path, [&](ByteSink& sink) { saveToStream(sink); });
}

}  // namespace pixalune
