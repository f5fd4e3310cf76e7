#pragma once
// Building a GeodeticSetup from the header records of a project database,
// and the record fix-ups the build applies to those records on the way (it
// changes the records it reads: resolved shift models, datum options moved to
// their datums, the RD projection's option words, normalised unit factors and
// transformations reversed towards the survey datum).
//
// Header records come from files and from the network, so every field is read
// and written through byte accessors within the entry's own size; a record
// shorter than a field reads that field as 0 and is never written past.
#include "projdb/record_bytes.h"

class CHdrList;
class CSysDefList;
struct GeodeticSetup;

// A datum shift record (88 bytes): when the shift model id (16) is positive
// and the shift type (20) is 0, the id and type become those of the shift
// list's entry. False when the lookup was needed and found nothing (nothing
// changed), else true.
bool ResolveShiftModel(Vyk::RecordBytes::Bytes transformation);
// ResolveShiftModel; unless it found nothing, the words at 16, 20, 24 and 28
// are copied into `other` when given (a span without data: none).
bool ResolveShiftModelAndCopy(Vyk::RecordBytes::Bytes transformation, Vyk::RecordBytes::Bytes other);
// Only for shift type 3 (HARN grid) and 8900 (prime meridian): when the
// model's source spheroid is that of the from-datum (else the to-datum), that
// datum gets option id and type of the model and the transformation loses its
// model (id and type 0). Nothing changes when a spheroid is not in the
// spheroid list. True when the option moved.
bool MoveDatumOptionShift(Vyk::RecordBytes::Bytes transformation, Vyk::RecordBytes::Bytes datumA,
                          Vyk::RecordBytes::Bytes datumB);
bool MoveDatumOptionShiftOne(Vyk::RecordBytes::Bytes transformation, Vyk::RecordBytes::Bytes datum);
// Projection type 14 with both option words (76, 78) at 0: the words from the
// transformation's shift model (see the source). True when they were set.
bool SetRdnaptransHeightOptions(Vyk::RecordBytes::ConstBytes transformation, Vyk::RecordBytes::Bytes projection);

// CDatumTrafo::BuildSystemDefinition with the geodesy library options 2.
int BuildGeodeticSetup(GeodeticSetup* setup, CHdrList* headers, const CSysDefList* systems, int verbosity);
