// Lit surfaces: diffuse from the sun and a sky-to-ground ambient, a specular highlight, an
// optional reflection of the "_Cube" environment, self-illumination and distance fog.
// Two-tone paint: "_BackColor" takes over at grazing angles by its alpha.
#pragma property _Color color 1 1 1 1
#pragma property _MainTex texture white
#pragma property _MainTex_ST color 1 1 0 0
#pragma property _BackColor color 0 0 0 0
#pragma property _IllumColor color 1 1 1 1
#pragma property _IllumAmount float 0
#pragma property _Glossiness float 0.25
#pragma property _Reflect float 0
#pragma property _Cube cube black

uniform mat4 dw_Model, dw_View, dw_Proj;
uniform vec4 _MainTex_ST;

#pragma include lit_vertex

#ifdef FRAGMENT
uniform vec4 _Color, _BackColor, _IllumColor;
uniform float _IllumAmount, _Glossiness, _Reflect;
uniform sampler2D _MainTex;
uniform samplerCube _Cube;
uniform vec3 dw_CameraPos, dw_LightDir;
uniform vec4 dw_LightColor, dw_Ambient, dw_FogColor, dw_FogParams, dw_Quality;
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
out vec4 fragColor;

#pragma include fog

void main() {
  vec3 n = normalize(v_normal);
  if (!gl_FrontFacing) n = -n;
  vec3 toEye = dw_CameraPos - v_world;
  float dist = length(toEye);
  vec3 v = toEye / max(dist, 1e-4);
  float ndv = max(dot(n, v), 0.0);
  float fresnel = pow(1.0 - ndv, 3.0);

  vec4 base = _Color * texture(_MainTex, v_uv) * v_color;
  base.rgb = mix(base.rgb, _BackColor.rgb, _BackColor.a * fresnel);

  vec3 l = normalize(dw_LightDir);
  // Ambient from above is brighter than from below: a cheap sky and ground.
  vec3 ambient = dw_Ambient.rgb * mix(0.55, 1.0, n.y * 0.5 + 0.5);
  vec3 diffuse = dw_LightColor.rgb * max(dot(n, l), 0.0) + ambient;
  float shininess = mix(8.0, 160.0, _Glossiness);
  float specular = pow(max(dot(n, normalize(l + v)), 0.0), shininess) * _Glossiness * dw_Quality.x;
  vec3 refl = texture(_Cube, reflect(-v, n)).rgb * _Reflect * mix(0.35, 1.0, fresnel) * dw_Quality.x;

  vec3 c = base.rgb * diffuse + dw_LightColor.rgb * specular + refl + _IllumColor.rgb * _IllumAmount;
  c = mix(dw_FogColor.rgb, c, FogFactor(dist));
  fragColor = vec4(c, base.a);
}
#endif
