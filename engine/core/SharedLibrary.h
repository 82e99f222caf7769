#pragma once
// A shared library opened while the program runs, for what start-up should not pay for (a
// network, notification or video library loaded with the first use). It is opened by file
// name (the soname), with every symbol bound at once and none of them shared with libraries
// loaded later, and it stays loaded for the rest of the process: what was found in it may be
// kept anywhere. Opening and finding are safe from any thread; a caller that opens once per
// process does so in a function-local static.
//
//   engine::SharedLibrary lib("libcurl.so.4");
//   if (!lib.IsOpen()) return "libcurl is not available: " + lib.Reason();
//   if (!lib.Find("curl_easy_init", table.curl_easy_init)) return "... has no curl_easy_init";
#include <string>

namespace engine {

class SharedLibrary {
public:
    explicit SharedLibrary(std::string file);
    bool IsOpen() const { return handle_ != nullptr; }
    // Why it did not open: the dynamic loader's words, or the file name when it gave none.
    const std::string& Reason() const { return reason_; }
    const std::string& File() const { return file_; }

    // Puts the address of the function called name into fn; false (and fn empty) when the
    // library is not open or has no such symbol.
    template <class Fn>
    bool Find(const char* name, Fn*& fn) const {
        fn = reinterpret_cast<Fn*>(Address(name));
        return fn != nullptr;
    }

private:
    void* Address(const char* name) const;
    std::string file_;
    std::string reason_;
    void* handle_ = nullptr;
};

}  // namespace engine
