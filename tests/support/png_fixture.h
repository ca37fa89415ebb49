// Small PNG files of known size and colour for tests, written through WIC.
#pragma once

#include <windows.h>
#include <wincodec.h>

#include <stdint.h>

#include <string>
#include <vector>

namespace png_fixture {

// Pixels are 0xAARRGGBB, straight (not premultiplied) alpha, rows top to bottom.
inline bool Write(const std::wstring& path, UINT cx, UINT cy, const std::vector<uint32_t>& pixels) {
    HRESULT hrInit = CoInitializeEx(NULL, COINIT_MULTITHREADED);
    IWICImagingFactory* factory = NULL;
    IWICStream* stream = NULL;
    IWICBitmapEncoder* encoder = NULL;
    IWICBitmapFrameEncode* frame = NULL;
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, NULL, CLSCTX_INPROC_SERVER,
                                  IID_IWICImagingFactory, (void**)&factory);
    if (SUCCEEDED(hr))
        hr = factory->CreateStream(&stream);
    if (SUCCEEDED(hr))
        hr = stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE);
    if (SUCCEEDED(hr))
        hr = factory->CreateEncoder(GUID_ContainerFormatPng, NULL, &encoder);
    if (SUCCEEDED(hr))
        hr = encoder->Initialize(stream, WICBitmapEncoderNoCache);
    if (SUCCEEDED(hr))
        hr = encoder->CreateNewFrame(&frame, NULL);
    if (SUCCEEDED(hr))
        hr = frame->Initialize(NULL);
    if (SUCCEEDED(hr))
        hr = frame->SetSize(cx, cy);
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    if (SUCCEEDED(hr))
        hr = frame->SetPixelFormat(&format);
    if (SUCCEEDED(hr) && format != GUID_WICPixelFormat32bppBGRA)
        hr = E_FAIL;
    if (SUCCEEDED(hr))
        hr = frame->WritePixels(cy, cx * 4, cx * cy * 4, (BYTE*)pixels.data());
    if (SUCCEEDED(hr))
        hr = frame->Commit();
    if (SUCCEEDED(hr))
        hr = encoder->Commit();
    if (frame)
        frame->Release();
    if (encoder)
        encoder->Release();
    if (stream)
        stream->Release();
    if (factory)
        factory->Release();
    if (SUCCEEDED(hrInit))
        CoUninitialize();
    return SUCCEEDED(hr);
}

inline bool WriteSolid(const std::wstring& path, UINT cx, UINT cy, uint32_t argb) {
    return Write(path, cx, cy, std::vector<uint32_t>((size_t)cx * cy, argb));
}

} // namespace png_fixture
