// The picture object of the frame cursor.
#include "aviplug/reader_api.h"

CNewDib::~CNewDib() = default;

CQDibEx::CQDibEx() : m_dwReserved(0), m_pBits(nullptr), m_pHeader(nullptr), m_dwState{1, 0, 0} {}

CQDibEx::~CQDibEx() = default;

int CQDibEx::Create(int /*width*/, int /*height*/, QDIB_FOURCC fourcc) {
  if (m_pHeader != nullptr) m_pHeader->bmiHeader.biCompression = fourcc;
  return 1;
}
