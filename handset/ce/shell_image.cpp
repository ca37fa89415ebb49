// SHLoadImageFile: a picture file decoded by WIC into a 32-bit top-down DIB section with
// premultiplied alpha, ready for AlphaBlend with AC_SRC_ALPHA.
#define CECORE_BUILD
#include "cecore.h"

#include <wincodec.h>

// Far beyond any picture a 480 x 800 handset shows; keeps a hostile header from asking for
// gigabytes. At the limit the DIB takes 64 MiB.
static constexpr UINT MAX_IMAGE_SIDE_PIXELS = 8192;
static constexpr UINT64 MAX_IMAGE_PIXELS = 4096ull * 4096ull;
static constexpr UINT BYTES_PER_PIXEL = 4;

template <typename T> static void Release(T*& p) {
    if (p) {
        p->Release();
        p = NULL;
    }
}

static HBITMAP CreateTopDownDib(UINT cx, UINT cy, void** ppBits) {
    BITMAPINFO bmi;
    ZeroMemory(&bmi, sizeof bmi);
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = (LONG)cx;
    bmi.bmiHeader.biHeight = -(LONG)cy;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(NULL, &bmi, DIB_RGB_COLORS, ppBits, NULL, 0);
}

// The whole picture is converted into the DIB's bits before the bitmap is handed out; any
// failure on the way deletes it, so no caller ever sees a half-decoded picture.
static HBITMAP Decode(IWICImagingFactory* factory, LPCWSTR pszFileName) {
    IWICBitmapDecoder* decoder = NULL;
    IWICBitmapFrameDecode* frame = NULL;
    IWICFormatConverter* converter = NULL;
    HBITMAP hbm = NULL;
    UINT cx = 0, cy = 0;
    HRESULT hr = factory->CreateDecoderFromFilename(pszFileName, NULL, GENERIC_READ,
                                                    WICDecodeMetadataCacheOnDemand, &decoder);
    if (SUCCEEDED(hr))
        hr = decoder->GetFrame(0, &frame);
    if (SUCCEEDED(hr))
        hr = frame->GetSize(&cx, &cy);
    if (SUCCEEDED(hr) && (cx == 0 || cy == 0 || cx > MAX_IMAGE_SIDE_PIXELS ||
                          cy > MAX_IMAGE_SIDE_PIXELS || (UINT64)cx * cy > MAX_IMAGE_PIXELS))
        hr = E_OUTOFMEMORY;
    if (SUCCEEDED(hr))
        hr = factory->CreateFormatConverter(&converter);
    if (SUCCEEDED(hr))
        hr = converter->Initialize(frame, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
                                   NULL, 0.0, WICBitmapPaletteTypeCustom);
    void* pBits = NULL;
    if (SUCCEEDED(hr)) {
        hbm = CreateTopDownDib(cx, cy, &pBits);
        if (!hbm || !pBits)
            hr = E_OUTOFMEMORY;
    }
    if (SUCCEEDED(hr)) {
        UINT stride = cx * BYTES_PER_PIXEL;
        hr = converter->CopyPixels(NULL, stride, stride * cy, (BYTE*)pBits);
    }
    if (FAILED(hr) && hbm) {
        DeleteObject(hbm);
        hbm = NULL;
    }
    Release(converter);
    Release(frame);
    Release(decoder);
    return hbm;
}

CECORE_API HBITMAP WINAPI SHLoadImageFile(LPCWSTR pszFileName) {
    if (!pszFileName || !*pszFileName)
        return NULL;
    // A thread that already chose its apartment keeps it (RPC_E_CHANGED_MODE); WIC works in both.
    HRESULT hrInit = CoInitializeEx(NULL, COINIT_MULTITHREADED);
    IWICImagingFactory* factory = NULL;
    HBITMAP hbm = NULL;
    if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, NULL, CLSCTX_INPROC_SERVER,
                                   IID_IWICImagingFactory, (void**)&factory))) {
        hbm = Decode(factory, pszFileName);
        Release(factory);
    }
    if (SUCCEEDED(hrInit))
        CoUninitialize();
    return hbm;
}
