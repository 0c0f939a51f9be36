// libzip, loaded at the first call: only a Notion import and an update's
// install read ZIP archives (see LoadedOnFirstCall.h).
#include "core/foundation/LoadedOnFirstCall.h"

#include <zip.h>

namespace {

// The name carries libzip's ABI number, so it has to agree with the <zip.h> this file is compiled
// against: the wrappers below take their signatures from that header.
constexpr const char* kZipLibrary = "libzip.so.4";

} // namespace

// Declares a local `real` for one libzip function. &name gives the template the signature from
// <zip.h> and #name the symbol's spelling, so both come from one word and cannot drift apart. As a
// function-local static, `real` is initialised when the wrapper is first called, once even if
// several threads arrive together, and later calls reuse it.
#define VELMORA_ZIP(name) static const auto real = velmora::loadedOnFirstCall<&name>(kZipLibrary, #name)

extern "C" {

// Like the wrappers after it, this has the name, C linkage and signature of the libzip function it
// stands for, so callers write ordinary <zip.h> calls. The header's declaration is in scope, so a
// wrapper whose parameters or return type differ from it does not compile.
void zip_discard(zip_t* archive) {
  VELMORA_ZIP(zip_discard);
  real(archive);
}

zip_error_t* zip_get_error(zip_t* archive) {
  VELMORA_ZIP(zip_get_error);
  return real(archive);
}

int zip_error_code_zip(const zip_error_t* error) {
  VELMORA_ZIP(zip_error_code_zip);
  return real(error);
}

void zip_error_fini(zip_error_t* error) {
  VELMORA_ZIP(zip_error_fini);
  real(error);
}

void zip_error_init_with_code(zip_error_t* error, int code) {
  VELMORA_ZIP(zip_error_init_with_code);
  real(error, code);
}

const char* zip_error_strerror(zip_error_t* error) {
  VELMORA_ZIP(zip_error_strerror);
  return real(error);
}

int zip_fclose(zip_file_t* file) {
  VELMORA_ZIP(zip_fclose);
  return real(file);
}

zip_error_t* zip_file_get_error(zip_file_t* file) {
  VELMORA_ZIP(zip_file_get_error);
  return real(file);
}

int zip_file_get_external_attributes(zip_t* archive, zip_uint64_t index, zip_flags_t flags, zip_uint8_t* system,
                                     zip_uint32_t* attributes) {
  VELMORA_ZIP(zip_file_get_external_attributes);
  return real(archive, index, flags, system, attributes);
}

const char* zip_file_strerror(zip_file_t* file) {
  VELMORA_ZIP(zip_file_strerror);
  return real(file);
}

zip_file_t* zip_fopen_index(zip_t* archive, zip_uint64_t index, zip_flags_t flags) {
  VELMORA_ZIP(zip_fopen_index);
  return real(archive, index, flags);
}

zip_int64_t zip_fread(zip_file_t* file, void* buffer, zip_uint64_t length) {
  VELMORA_ZIP(zip_fread);
  return real(file, buffer, length);
}

const char* zip_get_name(zip_t* archive, zip_uint64_t index, zip_flags_t flags) {
  VELMORA_ZIP(zip_get_name);
  return real(archive, index, flags);
}

zip_int64_t zip_get_num_entries(zip_t* archive, zip_flags_t flags) {
  VELMORA_ZIP(zip_get_num_entries);
  return real(archive, flags);
}

zip_t* zip_open(const char* path, int flags, int* error) {
  VELMORA_ZIP(zip_open);
  return real(path, flags, error);
}

int zip_stat_index(zip_t* archive, zip_uint64_t index, zip_flags_t flags, zip_stat_t* stat) {
  VELMORA_ZIP(zip_stat_index);
  return real(archive, index, flags, stat);
}

void zip_stat_init(zip_stat_t* stat) {
  VELMORA_ZIP(zip_stat_init);
  real(stat);
}

const char* zip_strerror(zip_t* archive) {
  VELMORA_ZIP(zip_strerror);
  return real(archive);
}

} // extern "C"

#undef VELMORA_ZIP
