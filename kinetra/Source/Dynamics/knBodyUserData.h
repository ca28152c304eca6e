#pragma once
// The physics object's record on every body, and the list of player objects attached to it.
#include <cstdint>

// The physics object that owns bodies and shapes. The engine reaches the player only through
// it, so the engine builds and runs without the player. The player gives a freed object number
// to the next object it makes: a node keeps the stamp its owner answered when it was attached,
// which tells its object from later ones under the same number.
class knOwner {
public:
    virtual ~knOwner() = default;
    // Asks the player to destroy the node's object, if its frame still holds it.
    virtual void DestroyAttachedObject(std::int32_t objectNumber, std::uint32_t objectStamp) = 0;
    // Records that the object now under the number follows the body; answers its stamp.
    virtual std::uint32_t SetObjectBody(std::int32_t objectNumber, std::int32_t bodyId) = 0;
    // The node's object follows no body any more.
    virtual void ForgetObjectBody(std::int32_t objectNumber, std::uint32_t objectStamp) = 0;
};

// One attached player object. Nodes come from the general heap, one at a time.
struct Attachment {
    // Destroys the object when destroy-with-body is set, then forgets the object's body.
    void Release();

    knOwner* owner = nullptr;
    std::int32_t objectNumber = -1;
    std::uint32_t objectStamp = 0; // what the owner answered when the object was attached
    float angleOffset = 0.0f;      // subtracted from the body angle
    float localX = 0.0f, localY = 0.0f;
    std::uint8_t rotationMode = 0;
    bool destroyWithBody = false;
    Attachment* next = nullptr;
    Attachment* previous = nullptr;
};

struct knBodyUserData {
    knBodyUserData() = default;
    // A copy carries the counters, ids and flags, never the attachment list: each record owns
    // its own nodes, so two records can never release one object twice.
    knBodyUserData(const knBodyUserData& other);
    knBodyUserData& operator=(const knBodyUserData& other);
    ~knBodyUserData();

    // A node of the object under the number whose stamp is objectStamp.
    Attachment* FindAttachment(std::int32_t objectNumber, std::uint32_t objectStamp) const;
    // False, and nothing attached, when no memory can be had for the node.
    bool AddAttachment(std::int32_t objectNumber, float localX, float localY, std::uint8_t rotationMode,
                       bool destroyWithBody, float angleOffset);
    // Detaches every node of the object (its number and stamp); the object survives.
    void RemoveAttachment(std::int32_t objectNumber, std::uint32_t objectStamp);
    // For a walk of the list: detaches the node at the cursor and moves the cursor to the next
    // node. The caller moves the head first when the node is the head.
    void RemoveAttachmentAt(Attachment*& cursor);
    // Releases every node as it stands (objects marked destroy-with-body are destroyed).
    void ClearAttachments();
    // Frees the nodes without telling anyone: the world is going away with its objects' ids.
    void DropAttachments();

    Attachment* attachments = nullptr;
    knOwner* owner = nullptr;
    std::int32_t jointCount = 0;
    std::int32_t shapeCount = 0;
    std::int32_t bodyId = -1;
    bool massDataSet = false;
    bool sleepReported = false;
};
