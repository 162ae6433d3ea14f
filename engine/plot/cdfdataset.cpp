// The netCDF classic writer: header sizes kept exact as items are declared, begins
// assigned at the first header, values written big-endian one field at a time.
#include "engine/plot/cdfdataset.h"

#include <cstring>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/trace.h"

namespace {

// Collects a dataset's declarations in memory, then writes the header and streams the values
// behind it. Declaring an item also grows headersize by the bytes it will take, because the first
// write_header derives the variables' offsets from that sum. The state member sets the order:
// create enters define mode, write_header fixes the offsets and leaves the written state, and
// set_data_mode lets existing attributes change and the header be rewritten in place. The put
// calls check no state and compute no position, so values must arrive in the order of the assigned
// offsets.
constexpr int32_t kDimensionTag = 10;
constexpr int32_t kVariableTag = 11;
constexpr int32_t kAttributeTag = 12;
// Magic, record count and three absent lists.
constexpr int32_t kEmptyHeader = 32;

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8.
int padded(int n) { return (n + 3) & ~3; }

}  // namespace

int CDFdataset::type_size(int type) {
  switch (type) {
    case cdf_byte:
    case cdf_char: return 1;
    case cdf_short: return 2;
    case cdf_int:
    case cdf_float: return 4;
    case cdf_double: return 8;
    default: return 0;
  }
}

// Must agree with what put_name writes: "Stage" takes 4 bytes of length and 5 of text padded to 8,
// 12 in all.
int CDFdataset::name_bytes(const char* name) { return 4 + padded(static_cast<int>(std::strlen(name))); }

bool CDFdataset::create(const char* path, int buffer_size) {
  TRACE("CDF::create");
  // The stream raises when the file cannot be made; the export reports it in its own words.
  try {
    if (!stream.openput(buffer_size, path)) return false;
  } catch (const rt_exception&) {
    stream.reset_all();
    return false;
  }
  stream.set_byteorder(1);
  headersize = kEmptyHeader;
  open = true;
  state = state_define;
  return true;
}

int CDFdataset::add_dim(const char* name, int length) {
  dimnames.append(name);
  dimsizes.push(length);
  // The extra 4 bytes hold the dimension's length. The list's tag and count are already in
  // kEmptyHeader, as an absent list takes the same 8 bytes as two zeros.
  headersize += name_bytes(name) + 4;
  return dimsizes.length();
}

int CDFdataset::add_var(const char* name, int type, const nvector& dims) {
  CDFvariable& v = variables.add();
  v.type = type;
  v.name.assign(name);
  v.dims.copy(dims);
  // A dimension of length 0 is the record dimension. Dimensions must be declared before the
  // variables that use them, since a number beyond the list is passed over and would leave the
  // variable marked as fixed.
  for (int k = 1; k <= dims.length(); ++k)
    if (dims[k] >= 1 && dims[k] <= dimsizes.length() && dimsizes[dims[k]] == 0) v.isrecord = true;
  // The 24 bytes are the dimension count (4), the tag and count of the attribute list (8), and the
  // type, size and begin (12); each dimension number adds 4.
  headersize += name_bytes(name) + 4 * dims.length() + 24;
  return variables.length();
}

int CDFdataset::add_var(const char* name, int type, int d1) {
  nvector d(0, 1);
  d.push(d1);
  return add_var(name, type, d);
}

int CDFdataset::add_var(const char* name, int type, int d1, int d2) {
  nvector d(0, 2);
  d.push2(d1, d2);
  return add_var(name, type, d);
}

int CDFdataset::add_var(const char* name, int type, int d1, int d2, int d3) {
  nvector d(0, 3);
  d.push3(d1, d2, d3);
  return add_var(name, type, d);
}

int CDFdataset::add_var(const char* name, int type, int d1, int d2, int d3, int d4) {
  nvector d(0, 4);
  d.push2(d1, d2);
  d.push2(d3, d4);
  return add_var(name, type, d);
}

attvector* CDFdataset::atts_of(int var) {
  if (var <= 0) return &globals;
  if (var > variables.length()) return nullptr;
  return &variables[var].atts;
}

// The value_size covers the value count and the padded values, but not the name or type. Returns
// null for a variable number past the end, in any state but define and data, and when data mode
// finds no match; the add_att functions then store nothing and pass the null on.
CDFattribute* CDFdataset::find_or_add_att(int var, int nelems, int value_size, int type, const char* name) {
  attvector* list = atts_of(var);
  if (!list) return nullptr;
  if (state == state_define) {
    CDFattribute& a = list->add();
    a.type = type;
    a.name.assign(name);
    a.nelems = nelems;
    // The 4 is the type code. A "valid_range" of two doubles adds 16 for the name, 4 for the type
    // and 20 for the count and values, 40 bytes in all.
    headersize += name_bytes(name) + 4 + value_size;
    return &a;
  }
  if (state == state_data) {
    for (int i = 1; i <= list->length(); ++i) {
      CDFattribute& a = (*list)[i];
      if (a.type == type && a.nelems == nelems && a.name == name) return &a;
    }
  }
  return nullptr;
}

CDFattribute* CDFdataset::add_att_text(int var, const char* name, const char* text) {
  // Text is laid out like a name, so name_bytes also gives the size of its length field and padded
  // characters. The count of 1 only serves the match in data mode and is not written.
  CDFattribute* a = find_or_add_att(var, 1, name_bytes(text), cdf_char, name);
  if (a) {
    if (!a->text) a->text = new bstring();
    a->text->assign(text);
  }
  return a;
}

CDFattribute* CDFdataset::add_att_short(int var, const char* name, int16_t v) {
  CDFattribute* a = find_or_add_att(var, 1, 4 + 4, cdf_short, name);
  if (a) a->shorts[0] = v;
  return a;
}

CDFattribute* CDFdataset::add_att_int(int var, const char* name, int32_t v) {
  CDFattribute* a = find_or_add_att(var, 1, 4 + 4, cdf_int, name);
  if (a) a->ints[0] = v;
  return a;
}

CDFattribute* CDFdataset::add_att_float(int var, const char* name, float v) {
  CDFattribute* a = find_or_add_att(var, 1, 4 + 4, cdf_float, name);
  if (a) a->floats[0] = v;
  return a;
}

CDFattribute* CDFdataset::add_att_double(int var, const char* name, double v) {
  CDFattribute* a = find_or_add_att(var, 1, 4 + 8, cdf_double, name);
  if (a) a->doubles[0] = v;
  return a;
}

CDFattribute* CDFdataset::add_att_int2(int var, const char* name, int32_t x, int32_t y) {
  CDFattribute* a = find_or_add_att(var, 2, 4 + 8, cdf_int, name);
  if (a) a->ints[0] = x, a->ints[1] = y;
  return a;
}

CDFattribute* CDFdataset::add_att_float2(int var, const char* name, float x, float y) {
  CDFattribute* a = find_or_add_att(var, 2, 4 + 8, cdf_float, name);
  if (a) a->floats[0] = x, a->floats[1] = y;
  return a;
}

CDFattribute* CDFdataset::add_att_double2(int var, const char* name, double x, double y) {
  CDFattribute* a = find_or_add_att(var, 2, 4 + 16, cdf_double, name);
  if (a) a->doubles[0] = x, a->doubles[1] = y;
  return a;
}

void CDFdataset::put_name(const bstring& name) {
  static const char zeros[4] = {0, 0, 0, 0};
  int n = name.length();
  stream.putint(n);
  if (n > 0) stream.putbytes(name.c_str(), n);
  if (padded(n) > n) stream.putbytes(zeros, padded(n) - n);
}

void CDFdataset::put_atts(const attvector* atts) {
  if (atts->length() == 0) {
    stream.putint(0);
    stream.putint(0);
    return;
  }
  stream.putint(kAttributeTag);
  stream.putint(atts->length());
  for (int i = 1; i <= atts->length(); ++i) {
    const CDFattribute& a = (*atts)[i];
    put_name(a.name);
    stream.putint(a.type);
    int n = a.nelems;
    switch (a.type) {
      case cdf_char: put_name(a.text ? *a.text : bstring()); break;
      case cdf_short:
        // Both slots are written whatever the count, because the values must fill 4 bytes: with
        // one value the second slot, still 0, is the padding.
        stream.putint(n);
        stream.putshort(a.shorts[0]);
        stream.putshort(a.shorts[1]);
        break;
      case cdf_int:
        stream.putint(n);
        for (int k = 0; k < n; ++k) stream.putint(a.ints[k]);
        break;
      case cdf_float:
        stream.putint(n);
        for (int k = 0; k < n; ++k) stream.putfloat(a.floats[k]);
        break;
      case cdf_double:
        stream.putint(n);
        for (int k = 0; k < n; ++k) stream.putdouble(a.doubles[k]);
        break;
      default: raise_uncle("Unimplemented attribute type");
    }
  }
}

// Lays the variables out behind the header in two passes, the fixed ones first and then one record
// of each record variable. It relies on headersize being final, so that everything in the header
// has to be declared before this runs.
void CDFdataset::assign_begins() {
  nextbegin = headersize;
  int records = 0;
  for (int i = 1; i <= variables.length(); ++i) records += variables[i].isrecord ? 1 : 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 1; i <= variables.length(); ++i) {
      CDFvariable& v = variables[i];
      if (v.isrecord != (pass == 1)) continue;
      int64_t size = type_size(v.type);
      for (int k = 1; k <= v.dims.length(); ++k) {
        int d = v.dims[k];
        // The record dimension's length of 0 is left out of the product, so a record variable's
        // size is that of a single record: doubles over a record dimension and 10 points give 80
        // bytes.
        if (d >= 1 && d <= dimsizes.length() && dimsizes[d] > 0) size *= dimsizes[d];
      }
      // netCDF readers space the variables by their sizes rounded up to 4 bytes (a lone
      // record variable excepted, whose records follow each other unpadded), and refuse
      // a file whose begins overlap on that count: odd counts of shorts or bytes.
      if (!v.isrecord || records > 1) size = (size + 3) / 4 * 4;
      v.vsize = static_cast<int32_t>(size);
      v.begin = nextbegin;
      nextbegin += v.vsize;
    }
  }
}

// In define mode the header goes out at the stream's current position, so no data may have been
// written before it. Each successful call ends in the written state; another rewrite needs
// set_data_mode first, or it returns false.
bool CDFdataset::write_header(int records) {
  TRACE("CDF::write_header");
  if (state != state_define && state != state_data) return false;
  int64_t resume = 0;
  if (state == state_data) {
    // The data goes out and its end is remembered before seeking to the start, so that later
    // records can continue there once the header has been overwritten.
    stream.flush();
    resume = stream.tell();
    stream.seek(0);
  }
  stream.putbytes("CDF\1", 4);
  numrecs = records;
  stream.putint(records);
  if (dimsizes.length() == 0) {
    stream.putint(0);
    stream.putint(0);
  } else {
    stream.putint(kDimensionTag);
    stream.putint(dimsizes.length());
    for (int i = 1; i <= dimsizes.length(); ++i) {
      put_name(dimnames[i]);
      stream.putint(dimsizes[i]);
    }
  }
  put_atts(&globals);
  // Only the first header assigns begins. A rewrite keeps them, since the data already lies at
  // those offsets.
  if (state == state_define) assign_begins();
  if (variables.length() == 0) {
    stream.putint(0);
    stream.putint(0);
  } else {
    stream.putint(kVariableTag);
    stream.putint(variables.length());
    for (int i = 1; i <= variables.length(); ++i) {
      const CDFvariable& v = variables[i];
      put_name(v.name);
      stream.putint(v.dims.length());
      // Dimension numbers count from 1 in memory and from 0 in the file.
      for (int k = 1; k <= v.dims.length(); ++k) stream.putint(v.dims[k] - 1);
      put_atts(&v.atts);
      stream.putint(v.type);
      stream.putint(v.vsize);
      stream.putint(v.begin);
    }
  }
  if (state == state_data) stream.seek(resume);
  state = state_written;
  return true;
}

// Writes the bare values without padding: three shorts take 6 bytes, even where assign_begins has
// reserved 8 for them.
void CDFdataset::putshorts(const ivector& v) {
  for (int i = 1; i <= v.length(); ++i) stream.putshort(v[i]);
}

void CDFdataset::putushorts(const nvector& v) {
  for (int i = 1; i <= v.length(); ++i) stream.putushort(v[i]);
}

void CDFdataset::putints(const lvector& v) {
  for (int i = 1; i <= v.length(); ++i) stream.putint(v[i]);
}

// The values are narrowed to float here, so they match only a variable declared as cdf_float.
void CDFdataset::putfloats(const dvector& v) {
  for (int i = 1; i <= v.length(); ++i) stream.putfloat(static_cast<float>(v[i]));
}

void CDFdataset::putdoubles(const dvector& v) {
  for (int i = 1; i <= v.length(); ++i) stream.putdouble(v[i]);
}

void CDFdataset::flush() {
  if (stream.state == 2) stream.flush();
}

// The destructor calls this too, so it may run after an explicit close; the stream is closed only
// while its state is 2. The dataset's own state and headersize are left as they were, and create
// sets both again.
void CDFdataset::close() {
  if (stream.state == 2) stream.closeput();
  dimnames.release(true);
  dimsizes.release();
  globals.release();
  variables.release();
  open = false;
}
