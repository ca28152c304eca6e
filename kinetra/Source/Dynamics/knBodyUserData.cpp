/*
 * Keeps a body record's doubly linked list of attached objects, newest node first. AddAttachment
 * tells the owner which body the object follows and stores the stamp it answers; number and stamp
 * together pick out nodes later. Detaching and clearing call the owner back through Release, while
 * the destructor frees nodes silently, so ClearAttachments has to run earlier if the owner is to
 * hear of it.
 */
#include "Dynamics/knBodyUserData.h"

#include <new>

void Attachment::Release() {
    if (!owner) return;
    if (destroyWithBody) owner->DestroyAttachedObject(objectNumber, objectStamp);
    owner->ForgetObjectBody(objectNumber, objectStamp);
}

knBodyUserData::knBodyUserData(const knBodyUserData& other)
    : attachments(nullptr), owner(other.owner), jointCount(other.jointCount), shapeCount(other.shapeCount),
      bodyId(other.bodyId), massDataSet(other.massDataSet), sleepReported(other.sleepReported) {}

// Nodes already held here stay, still tied to the owner they were attached under.
knBodyUserData& knBodyUserData::operator=(const knBodyUserData& other) {
    if (this == &other) return *this;
    owner = other.owner;
    jointCount = other.jointCount;
    shapeCount = other.shapeCount;
    bodyId = other.bodyId;
    massDataSet = other.massDataSet;
    sleepReported = other.sleepReported;
    return *this;
}

knBodyUserData::~knBodyUserData() {
    DropAttachments();
}

Attachment* knBodyUserData::FindAttachment(std::int32_t objectNumber, std::uint32_t objectStamp) const {
    for (Attachment* a = attachments; a; a = a->next)
        if (a->objectNumber == objectNumber && a->objectStamp == objectStamp) return a;
    return nullptr;
}

bool knBodyUserData::AddAttachment(std::int32_t objectNumber, float localX, float localY,
                                   std::uint8_t rotationMode, bool destroyWithBody, float angleOffset) {
    auto* a = new (std::nothrow) Attachment;
    if (!a) return false;
    a->owner = owner;
    a->objectNumber = objectNumber;
    a->localX = localX;
    a->localY = localY;
    a->rotationMode = rotationMode;
    a->destroyWithBody = destroyWithBody;
    a->angleOffset = angleOffset;
    a->next = attachments;
    if (attachments) attachments->previous = a;
    attachments = a;
    // Reads owner and bodyId, so both must be set before attaching. With no owner the stamp stays
    // 0 and Release does nothing.
    if (owner) a->objectStamp = owner->SetObjectBody(objectNumber, bodyId);
    return true;
}

void knBodyUserData::RemoveAttachmentAt(Attachment*& cursor) {
    Attachment* a = cursor;
    if (!a) return;
    if (a->previous) a->previous->next = a->next;
    if (a->next) a->next->previous = a->previous;
    // Otherwise Release would destroy the object, which a detach leaves alive.
    a->destroyWithBody = false;
    cursor = a->next;
    a->Release();
    delete a;
}

void knBodyUserData::RemoveAttachment(std::int32_t objectNumber, std::uint32_t objectStamp) {
    Attachment* a = attachments;
    while (a) {
        if (a->objectNumber != objectNumber || a->objectStamp != objectStamp) {
            a = a->next;
            continue;
        }
        // RemoveAttachmentAt leaves the head alone but moves a on: removing 7 (same stamp) from 7,
        // 7, 4 ends with head and a at 4.
        if (a == attachments) attachments = a->next;
        RemoveAttachmentAt(a);
    }
}

void knBodyUserData::ClearAttachments() {
    Attachment* a = attachments;
    // Emptied first, so a call back into this record during Release finds no node about to be
    // freed.
    attachments = nullptr;
    while (a) {
        Attachment* next = a->next;
        a->Release();
        delete a;
        a = next;
    }
}

void knBodyUserData::DropAttachments() {
    Attachment* a = attachments;
    attachments = nullptr;
    while (a) {
        Attachment* next = a->next;
        delete a;
        a = next;
    }
}
