// SEED ECB encryption throughput: CSeedCipher::EncryptBlocks against OpenSSL's SEED-ECB (legacy
// provider) on the same key and the same buffers. Run by hand; compare the bytes_per_second
// columns of the two for each size.

#include <shared/crypto/CSeedCipher.h>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr std::size_t kSizes[] = {16, 1024, 64 * 1024};

std::vector<win::BYTE> RandomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<win::BYTE> bytes(n);
    for (auto& b : bytes)
        b = static_cast<win::BYTE>(random());
    return bytes;
}

const std::vector<win::BYTE>& Key()
{
    static const std::vector<win::BYTE> key = RandomBytes(CSeedCipher::kKeySize, 1);
    return key;
}

void OursEcb(benchmark::State& state)
{
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    CSeedCipher cipher;
    cipher.KeySchedule(Key().data());
    std::vector<win::BYTE> buffer = RandomBytes(size, 2);
    for (auto _ : state) {
        cipher.EncryptBlocks(buffer.data(), size / CSeedCipher::kBlockSize);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

EVP_CIPHER* SeedEcb()
{
    static EVP_CIPHER* cipher = [] {
        if (!OSSL_PROVIDER_load(nullptr, "legacy"))
            return static_cast<EVP_CIPHER*>(nullptr);
        return EVP_CIPHER_fetch(nullptr, "SEED-ECB", nullptr);
    }();
    return cipher;
}

void OpenSslEcb(benchmark::State& state)
{
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!SeedEcb() || !ctx || EVP_EncryptInit_ex2(ctx, SeedEcb(), Key().data(), nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx, 0) != 1) {
        EVP_CIPHER_CTX_free(ctx);
        state.SkipWithError("OpenSSL's SEED-ECB is not available");
        return;
    }
    std::vector<win::BYTE> buffer = RandomBytes(size, 2);
    int written = 0;
    for (auto _ : state) {
        EVP_EncryptUpdate(ctx, buffer.data(), &written, buffer.data(), static_cast<int>(size));
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (std::size_t size : kSizes)
        b->Arg(static_cast<int64_t>(size));
}

} // namespace

BENCHMARK(OursEcb)->Apply(Sizes);
BENCHMARK(OpenSslEcb)->Apply(Sizes);

BENCHMARK_MAIN();
