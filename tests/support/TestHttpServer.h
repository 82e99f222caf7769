#pragma once
// A real HTTP(S) server on 127.0.0.1 for tests (cpp-httplib), on a free port. For TLS it
// makes a self-signed certificate for 127.0.0.1 at construction (OpenSSL, P-256) and
// writes it to caFile, which the client trusts through its CA setting.
//
//   engine::testing::TestHttpServer srv(dataDir);
//   srv.server().Get("/config", [](const httplib::Request&, httplib::Response& r) { ... });
//   srv.Start();
//   platform::HttpClient::SetCaFile(srv.caFile);
//   fetch srv.Url("/config")
//
// Handlers may call Stall() to hold their answer until the test calls Release() (the
// destructor releases too, so the server can stop).
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace engine::testing {

// Writes a self-signed P-256 certificate for 127.0.0.1 and localhost and its key.
inline void MakeTestCertificate(const std::string& certFile, const std::string& keyFile) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key) throw std::runtime_error("EC key generation failed");
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
    X509_sign(cert, key, EVP_sha256());
    FILE* c = std::fopen(certFile.c_str(), "wb");
    FILE* k = std::fopen(keyFile.c_str(), "wb");
    if (!c || !k) throw std::runtime_error("cannot write the test certificate");
    PEM_write_X509(c, cert);
    PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(c);
    std::fclose(k);
    X509_free(cert);
    EVP_PKEY_free(key);
}

class TestHttpServer {
public:
    explicit TestHttpServer(const std::filesystem::path& dir, bool tls = true) : tls_(tls) {
        if (tls) {
            caFile = (dir / "test-ca.pem").string();
            keyFile_ = (dir / "test-key.pem").string();
            MakeTestCertificate(caFile, keyFile_);
            server_ = std::make_unique<httplib::SSLServer>(caFile.c_str(), keyFile_.c_str());
        } else {
            server_ = std::make_unique<httplib::Server>();
        }
    }
    ~TestHttpServer() {
        Release();
        server_->stop();
        if (thread_.joinable()) thread_.join();
    }

    httplib::Server& server() { return *server_; }

    void Start() {
        port = server_->bind_to_any_port("127.0.0.1");
        if (port <= 0) throw std::runtime_error("test server cannot bind");
        // Bound and listening: connections wait in the backlog until the loop accepts them.
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        // stop() only ends a loop that has begun; wait for it so the destructor cannot hang.
        while (!server_->is_running()) std::this_thread::yield();
    }
    std::string Url(const std::string& path) const {
        return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port) + path;
    }

    // Called from a handler: blocks until Release().
    void Stall() {
        std::unique_lock<std::mutex> lock(mutex_);
        ++stalled_;
        cv_.notify_all();
        cv_.wait(lock, [this] { return released_; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        cv_.notify_all();
    }
    // Blocks until n handlers are stalled (the request has reached the server).
    void WaitForStalled(int n) {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [&] { return stalled_ >= n; });
    }

    std::string caFile;
    int port = 0;

private:
    bool tls_;
    std::string keyFile_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool released_ = false;
    int stalled_ = 0;
};

}  // namespace engine::testing
