// The catalogue of the stage-effects object, in code order, and its one working routine, the
// pixel expression. Every condition is true when the player evaluates it (the plug-in never
// raises one) and every action does nothing and reads no parameter.
#include "extension-interface/AceRegistry.h"
#include "lumenkit/Lumenkit.h"
#include "zrvs2/ZsSurface.h"
#include "zrvs2/ZsWindow.h"

namespace lumenkit {
namespace {

using namespace zrkit::catalogue;

// One routine serves all three conditions: it looks at neither the object nor the two parameter
// words, so they stay unnamed.
intptr_t AlwaysTrue(ObjectHeader*, intptr_t, intptr_t) {
    return 1;
}

// Shared by every entry of kActions. The declared parameters matter only for the catalogue, as
// their two words are ignored here.
intptr_t DoNothing(ObjectHeader*, intptr_t, intptr_t) {
    return 0;
}

// Only condition 0 takes its wording from this constant. Actions 3, 4 and 43 spell out the same
// text themselves, so a change of wording has to be made in four places.
constexpr const char* kStageEvent = "Event (mouseUp, mouseDown, rollOut, rollOver, keyUp, keyDown...)";

// Each entry gives the code, the title, the routine and the parameters. A placeholder counts from
// 0 into the parameter list: in condition 1, %0 is "Event property" and %1 is "Value". The codes
// run from 0 without a gap, and kPlugin.conditionCount states the same 3 entries.
constexpr AceDeclaration<ConditionRoutine> kConditions[] = {
    Ace(0, "%o: On stage event %0", AlwaysTrue, {{kText, kStageEvent}}),
    Ace(1, "%o: Event %0 = %1", AlwaysTrue, {{kText, "Event property"}, {kText, "Value"}}),
    Ace(2, "%o: On external interface callback %0", AlwaysTrue, {{kText, "Callback"}}),
};

// Codes 0 to 55 make the 56 entries that kPlugin.actionCount states. Each title uses as many
// placeholders as its entry has parameters: action 21 runs from %0 to %7 and lists eight. Entries
// with the same title, such as 35 and 36 or 47 and 48, differ only in the type of their second
// parameter, so the title alone does not identify an action.
constexpr AceDeclaration<ActionRoutine> kActions[] = {
    Ace(0, "Stage: Set scale mode to %0", DoNothing,
        {{kText, "Scale mode (exactFit, noBorder, noScale, showAll)"}}),
    Ace(1, "Stage: Set display state to %0", DoNothing, {{kText, "Display state (normal, fullScreen)"}}),
    Ace(2, "Stage: Set alignment to %0", DoNothing,
        {{kText, "Alignment (Default: Center, Combine: L, R, T, B)"}}),
    Ace(3, "Stage: Add event listener for %0", DoNothing,
        {{kText, "Event (mouseUp, mouseDown, rollOut, rollOver, keyUp, keyDown...)"}}),
    Ace(4, "Stage: Remove event listener for %0", DoNothing,
        {{kText, "Event (mouseUp, mouseDown, rollOut, rollOver, keyUp, keyDown...)"}}),
    Ace(5, "Selection: %0", DoNothing, {{kObject, "Object"}}),
    Ace(6, "Selection: Layer %0", DoNothing, {{kNumber, "Layer (0-based)"}}),
    Ace(7, "Transform: Set rotation to %0", DoNothing, {{kNumber, "Rotation"}}),
    Ace(8, "Blending: Set blend mode to %0", DoNothing,
        {{kText, "Blend mode (add, alpha, darken, difference, erase, hardlight, invert, layer, lighten, "
                 "multiply, normal, overlay, screen, shader, subtract)"}}),
    Ace(9, "Selection: Application", DoNothing),
    Ace(10, "Transform: Set scale to (%0,%1)", DoNothing, {{kNumber, "X Scale"}, {kNumber, "Y Scale"}}),
    Ace(11, "Transform: Set position to (%0,%1)", DoNothing,
        {{kNumber, "X Position"}, {kNumber, "Y Position"}}),
    Ace(12, "Blending: Set alpha to %0", DoNothing, {{kNumber, "Alpha value"}}),
    Ace(13, "Color: Set red offset to %0", DoNothing, {{kNumber, "Offset"}}),
    Ace(14, "Color: Set red multiplier to %0", DoNothing, {{kNumber, "Multiplier"}}),
    Ace(15, "Color: Set green offset to %0", DoNothing, {{kNumber, "Offset"}}),
    Ace(16, "Color: Set green multiplier to %0", DoNothing, {{kNumber, "Multiplier"}}),
    Ace(17, "Color: Set blue offset to %0", DoNothing, {{kNumber, "Offset"}}),
    Ace(18, "Color: Set blue multiplier to %0", DoNothing, {{kNumber, "Multiplier"}}),
    Ace(19, "Color: Set alpha offset to %0", DoNothing, {{kNumber, "Offset"}}),
    Ace(20, "Color: Set alpha multiplier to %0", DoNothing, {{kNumber, "Multiplier"}}),
    Ace(21, "Color: Set color, offsets=(%0,%1,%2,%3), multipliers=(%4,%5,%6,%7)", DoNothing,
        {{kNumber, "R Offset"},
         {kNumber, "G Offset"},
         {kNumber, "B Offset"},
         {kNumber, "A Offset"},
         {kNumber, "R Multiplier"},
         {kNumber, "G Multiplier"},
         {kNumber, "B Multiplier"},
         {kNumber, "A Multiplier"}}),
    Ace(22, "Filter: Remove all", DoNothing),
    Ace(23, "Filter: Add bevel", DoNothing),
    Ace(24, "Filter: Add blur", DoNothing),
    Ace(25, "Filter: Add color matrix", DoNothing),
    Ace(26, "Filter: Add convolution", DoNothing),
    Ace(27, "Filter: Add drop shadow", DoNothing),
    Ace(28, "Filter: Add glow", DoNothing),
    Ace(29, "Filter: Add shader", DoNothing),
    Ace(30, "Filter: Remove index %0", DoNothing, {{kNumber, "Index (0-based)"}}),
    Ace(31, "Filter: Update index %0", DoNothing, {{kNumber, "Index (0-based)"}}),
    Ace(32, "Filter: Load from selection", DoNothing),
    Ace(33, "Filter: Save to selection", DoNothing),
    Ace(34, "Filter: Push %0 with color %1", DoNothing, {{kText, "Parameter"}, {kColour, "Color"}}),
    Ace(35, "Filter: Push %0 with %1", DoNothing, {{kText, "Parameter"}, {kNumber, "Number"}}),
    Ace(36, "Filter: Push %0 with %1", DoNothing, {{kText, "Parameter"}, {kText, "String"}}),
    Ace(37, "Filter: Push %0 with array %1", DoNothing, {{kText, "Parameter"}, {kText, "CSV String"}}),
    Ace(38, "Transform matrix: Translate by (%0,%1)", DoNothing,
        {{kNumber, "X Offset"}, {kNumber, "Y Offset"}}),
    Ace(39, "Transform matrix: Rotate by %0", DoNothing, {{kNumber, "Angle"}}),
    Ace(40, "Transform matrix: Scale by (%0,%1)", DoNothing, {{kNumber, "X Scale"}, {kNumber, "Y Scale"}}),
    Ace(41, "Transform matrix: Set a=%0, b=%1, c=%2, d=%3, tx=%4, ty=%5", DoNothing,
        {{kNumber, "a (X Axis Rotating/Skewing)"},
         {kNumber, "b (Y Rotating/Skewing)"},
         {kNumber, "c (X Axis Scaling/Rotating)"},
         {kNumber, "d (Y Axis Scaling/Rotating)"},
         {kNumber, "tx (X axis translation)"},
         {kNumber, "ty (Y axis translation)"}}),
    Ace(42, "Transform matrix: Identity", DoNothing),
    Ace(43, "Stage: Call event %0", DoNothing,
        {{kText, "Event (mouseUp, mouseDown, rollOut, rollOver, keyUp, keyDown...)"}}),
    Ace(44, "Shader: Compile %0 as %1", DoNothing, {{kText, "Binary file, relative path"}, {kText, "Name"}}),
    Ace(45, "Filter: Push shader %0", DoNothing, {{kText, "Shader"}}),
    Ace(46, "Blending: Set blend shader to %0", DoNothing, {{kText, "Shader"}}),
    Ace(47, "Shader: Push %0 with %1", DoNothing, {{kText, "Parameter"}, {kNumber, "Number"}}),
    Ace(48, "Shader: Push %0 with %1", DoNothing, {{kText, "Parameter"}, {kText, "CSV String"}}),
    Ace(49, "Shader: Update %0", DoNothing, {{kText, "Shader"}}),
    Ace(50, "Transform: Set Z position to %0", DoNothing, {{kNumber, "Z Position"}}),
    Ace(51, "Transform: Set XYZ rotation to (%0,%1,%2)", DoNothing,
        {{kNumber, "X Rotation"}, {kNumber, "Y Rotation"}, {kNumber, "Z Rotation"}}),
    Ace(52, "Transform: Set Z scale to %0", DoNothing, {{kNumber, "Z Scale"}}),
    Ace(53, "Transform: Set up projection, center=(%0,%1), field of view=%2", DoNothing,
        {{kNumber, "X Center"}, {kNumber, "Y Center"}, {kNumber, "Field of view"}}),
    Ace(54, "External interface: Add callback for function %0", DoNothing, {{kText, "Function name"}}),
    Ace(55, "Selection: Extension %0 fields %1", DoNothing,
        {{kObject, "Extension"},
         {kText, "Fields, separated by commas (Lumenfiles: loader1, loader2, loader3, loader4)"}}),
};

// The frame's display surface: the surface of the frame window object; null when the object
// has no frame state or the frame no window or surface.
ZsSurface* DisplaySurfaceOf(const ObjectHeader* object) {
    const FrameRunState* frameRunState = object->frameRunState;
    // Both pointers are tested before the window library is called, so it is never handed a null
    // window object. A null surface from that call goes back to GetPixel, which tests for it.
    if (!frameRunState || !frameRunState->frameWindowObject) return nullptr;
    return ZsWindowGetSurface(frameRunState->frameWindowObject);
}

// The colour (0x00BBGGRR) of the display surface's pixel at (X, Y); 0 when there is no surface
// or the point lies outside it.
intptr_t GetPixel(ObjectHeader* object, intptr_t passThrough) {
    // A reader that could not be allocated is stood in for by one on the stack.
    RunData* data = RunDataOf(object);
    // Set up like the reader CreateRunObject makes, with the same object and first-argument
    // service. It also covers a record too small for RunData, where data itself is null. It is
    // declared outside the inner block so that it outlives the arguments object that may point to
    // it.
    ParamReader standIn{object, ReadFirstParam};
    // Declared out here because the values are needed after the inner block has ended the
    // arguments object.
    int32_t x, y;
    {
        // The test of data comes first, since RunDataOf answers null for a record that is too
        // small. The block ends this object as soon as both values are read, before the surface is
        // looked up.
        zrkit::ExpressionArguments arguments(data && data->reader ? data->reader : &standIn);
        // The fetch order is fixed: the first goes to the player's first-argument service and must
        // be X. Two separate statements keep that order, which two calls within one argument list
        // would not guarantee.
        x = int32_t(arguments.Next(passThrough, WantedType::kInteger));
        // This second fetch goes to the next-argument service. Both arguments are read before any
        // early return, so a call without a surface still consumes them.
        y = int32_t(arguments.Next(passThrough, WantedType::kInteger));
    }

    ZsSurface* surface = DisplaySurfaceOf(object);
    // The null test stands first because the size calls need a surface. Width and height are
    // themselves outside: on a 640 by 480 surface x may be 0 to 639 and y 0 to 479, so (640, 0)
    // answers 0. An application cannot tell that answer from a black pixel, which is 0 too.
    if (!surface || x < 0 || y < 0 || x >= ZsSurfaceGetWidth(surface) || y >= ZsSurfaceGetHeight(surface))
        return 0;
    // Red is in the lowest byte: a pure red pixel gives 0x000000FF, which is 255, and a pure blue
    // one 0x00FF0000, which is 16711680.
    return intptr_t(ZsSurfaceGetPixel(surface, x, y));
}

// Expression arguments are declared as objects, as the player's expression tokens expect.
constexpr AceDeclaration<ExpressionRoutine> kExpressions[] = {
    Ace(0, "GetPixel(", GetPixel, {{kObject, "X"}, {kObject, "Y"}}),
};

// Built at compile time from the three lists and kPlugin, whose counts of 3, 56 and 1 are written
// by hand in Lumenkit.h. An entry added to a list needs its count raised there as well.
constexpr auto kRoutines = zrkit::MakeAceTables(kPlugin, kConditions, kActions, kExpressions);

} // namespace

// GetRunObjectInfos calls this to pass the tables on to the player.
zrkit::RoutineTables Routines() {
    // kRoutines has static storage, so whatever the view refers to in it outlives this call.
    return kRoutines.View();
}

} // namespace lumenkit
