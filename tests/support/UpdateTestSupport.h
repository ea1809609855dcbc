#pragma once
// Keys, signatures and feeds for the self-update tests: an Ed25519 key pair
// made with OpenSSL, and appcast documents built from a list of items.
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace updatetest {

inline std::string Base64(const unsigned char* data, std::size_t size) {
    std::string out(4 * ((size + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

class KeyPair {
public:
    KeyPair() : _key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free) {
        if (!_key) throw std::runtime_error("no Ed25519 key");
    }
    std::string PublicBase64() const {
        unsigned char raw[32];
        std::size_t size = sizeof raw;
        EVP_PKEY_get_raw_public_key(_key.get(), raw, &size);
        return Base64(raw, size);
    }
    std::string Sign(std::string_view data) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, _key.get());
        unsigned char signature[64];
        std::size_t size = sizeof signature;
        if (EVP_DigestSign(context.get(), signature, &size, reinterpret_cast<const unsigned char*>(data.data()),
                           data.size()) != 1) {
            throw std::runtime_error("signing failed");
        }
        return Base64(signature, size);
    }
    // The private key in PEM, for the openssl command line.
    std::string PrivatePem() const {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
        PEM_write_bio_PrivateKey(bio.get(), _key.get(), nullptr, nullptr, 0, nullptr, nullptr);
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio.get(), &data);
        return std::string(data, static_cast<std::size_t>(size));
    }
    std::string PublicPem() const {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
        PEM_write_bio_PUBKEY(bio.get(), _key.get());
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio.get(), &data);
        return std::string(data, static_cast<std::size_t>(size));
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> _key;
};

struct FeedItem {
    std::string Version;
    std::string Url;
    // Empty: no signature attribute.
    std::string Signature;
    std::string Os = "windows";
    // Where the version is written: on the enclosure or as an item element.
    bool VersionOnEnclosure = true;
    std::string SignatureAttribute = "signature";
};

constexpr const char* AppCastUri = "http://www.andymatuschak.org/xml-namespaces/sparkle";

inline std::string Feed(const std::vector<FeedItem>& items, const std::string& prefix = "sparkle",
                        const std::string& uri = AppCastUri) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\" xmlns:" + prefix + "=\"" + uri +
                      "\">\n<channel>\n<title>Velquist</title>\n";
    for (const auto& item : items) {
        xml +=
            "<item>\n<title>Version " + item.Version + "</title>\n<pubDate>Mon, 01 Jan 2024 00:00:00 +0000</pubDate>\n";
        if (!item.VersionOnEnclosure) xml += "<" + prefix + ":version>" + item.Version + "</" + prefix + ":version>\n";
        xml += "<enclosure url=\"" + item.Url + "\" length=\"10\" type=\"application/octet-stream\"";
        if (item.VersionOnEnclosure) xml += " " + prefix + ":version=\"" + item.Version + "\"";
        if (!item.Os.empty()) xml += " " + prefix + ":os=\"" + item.Os + "\"";
        if (!item.Signature.empty())
            xml += " " + prefix + ":" + item.SignatureAttribute + "=\"" + item.Signature + "\"";
        xml += " />\n</item>\n";
    }
    xml += "</channel>\n</rss>\n";
    return xml;
}

} // namespace updatetest
