// Decks an adversary would craft, made on the spot: zip members and zstd frames that expand a
// thousandfold or claim sizes they do not hold, and SQLite collections whose tables are views
// or computed columns. Nothing is downloaded.
#pragma once

#include <sqlite3.h>
#include <zlib.h>
#include <zstd.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>

namespace recallix::testing {

namespace hostile_detail {

inline void Put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8 & 0xFF));
}
inline void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace hostile_detail

/// A zip of one deflated member `name` whose data inflates to `zeros` zero bytes, written by
/// hand: 1 MiB of zeros deflated once and its block repeated (each ends on a full flush, so the
/// copies do not depend on each other). The headers claim `claimed` bytes (default: the truth).
inline std::string ZeroBombZip(const std::string& name, std::uint64_t zeros,
                               std::uint32_t claimed = 0, bool truthful = true) {
  const std::string mebibyte(1 << 20, '\0');
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  std::string block(deflateBound(&z, mebibyte.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(mebibyte.data()));
  z.avail_in = static_cast<uInt>(mebibyte.size());
  z.next_out = reinterpret_cast<Bytef*>(block.data());
  z.avail_out = static_cast<uInt>(block.size());
  deflate(&z, Z_FULL_FLUSH);
  block.resize(block.size() - z.avail_out);
  deflateEnd(&z);
  const std::uint64_t copies = zeros >> 20;
  std::string data;
  data.reserve(block.size() * copies + 8);
  uLong crc = crc32(0, nullptr, 0);
  for (std::uint64_t i = 0; i < copies; ++i) {
    data += block;
    crc = crc32(crc, reinterpret_cast<const Bytef*>(mebibyte.data()),
                static_cast<uInt>(mebibyte.size()));
  }
  data += std::string("\x03\x00", 2);  // a final, empty fixed-Huffman block
  const std::uint32_t size = truthful ? static_cast<std::uint32_t>(zeros) : claimed;
  using hostile_detail::Put16;
  using hostile_detail::Put32;
  auto header = [&](bool central) {
    std::string h;
    Put32(h, central ? 0x02014b50 : 0x04034b50);
    if (central) Put16(h, 20);  // made by
    Put16(h, 20);               // needed
    Put16(h, 0);                // flags
    Put16(h, 8);                // deflate
    Put16(h, 0);                // time
    Put16(h, 0x21);             // date
    Put32(h, static_cast<std::uint32_t>(crc));
    Put32(h, static_cast<std::uint32_t>(data.size()));
    Put32(h, size);
    Put16(h, static_cast<std::uint32_t>(name.size()));
    Put16(h, 0);  // extra
    if (central) {
      Put16(h, 0);  // comment
      Put16(h, 0);  // disk
      Put16(h, 0);  // internal attributes
      Put32(h, 0);  // external attributes
      Put32(h, 0);  // offset of the local header
    }
    return h + name;
  };
  std::string zip = header(false) + data;
  const std::uint32_t directoryAt = static_cast<std::uint32_t>(zip.size());
  const std::string central = header(true);
  zip += central;
  Put32(zip, 0x06054b50);
  Put16(zip, 0);
  Put16(zip, 0);
  Put16(zip, 1);
  Put16(zip, 1);
  Put32(zip, static_cast<std::uint32_t>(central.size()));
  Put32(zip, directoryAt);
  Put16(zip, 0);
  return zip;
}

/// A zstd frame of `zeros` zero bytes, compressed in 1 MiB pieces: its size not in the header.
inline std::string ZstdZeros(std::uint64_t zeros) {
  ZSTD_CCtx* cctx = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, 1);
  const std::string piece(1 << 20, '\0');
  std::string out;
  std::string buffer(ZSTD_CStreamOutSize(), '\0');
  for (std::uint64_t done = 0; done < zeros; done += piece.size()) {
    const bool last = done + piece.size() >= zeros;
    ZSTD_inBuffer in{piece.data(), piece.size(), 0};
    for (;;) {
      ZSTD_outBuffer o{buffer.data(), buffer.size(), 0};
      const std::size_t left =
          ZSTD_compressStream2(cctx, &o, &in, last ? ZSTD_e_end : ZSTD_e_continue);
      out.append(buffer.data(), o.pos);
      if (ZSTD_isError(left)) throw std::runtime_error("zstd failed");
      if (last ? left == 0 : in.pos == in.size) break;
    }
  }
  ZSTD_freeCCtx(cctx);
  return out;
}

/// A zstd frame whose header claims `claimed` bytes of content; it holds a few, and never ends.
inline std::string ZstdClaiming(unsigned long long claimed) {
  ZSTD_CCtx* cctx = ZSTD_createCCtx();
  ZSTD_CCtx_setPledgedSrcSize(cctx, claimed);
  const std::string piece(1 << 16, 'x');
  std::string buffer(ZSTD_CStreamOutSize(), '\0');
  ZSTD_inBuffer in{piece.data(), piece.size(), 0};
  ZSTD_outBuffer o{buffer.data(), buffer.size(), 0};
  ZSTD_compressStream2(cctx, &o, &in, ZSTD_e_flush);
  ZSTD_freeCCtx(cctx);
  return buffer.substr(0, o.pos);
}

/// The bytes of an SQLite database made by `sql`.
inline std::string MakeDatabase(const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string what = error != nullptr ? error : "?";
    sqlite3_free(error);
    sqlite3_close(db);
    throw std::runtime_error("sqlite: " + what);
  }
  sqlite3_int64 size = 0;
  unsigned char* bytes = sqlite3_serialize(db, "main", &size, 0);
  std::string out(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
  sqlite3_free(bytes);
  sqlite3_close(db);
  return out;
}

}  // namespace recallix::testing
